// Starting a job's thread with a stack of its own, and the end of every job.
#include "jobs/job_thread.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <cstring>

#include "core/panic_hook.hpp"
#include "core/uuid.hpp"
#include "core/waiting_calls.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/publish_job_event.hpp"

namespace morvik::jobs {
namespace {

constexpr std::size_t job_stack_size = 2 * 1024 * 1024;

struct ThreadWork {
    std::unique_ptr<RunningJob> job;
    JobBody body;
};

void run_job(std::unique_ptr<ThreadWork> work) {
    RunningJob& job = *work->job;
    auto ran = run_guarded([&] { work->body(job); });
    if (!ran) job.finish(FailedEvent{ran.error()});
}

void* run_job_thread(void* raw) {
    std::unique_ptr<ThreadWork> work{static_cast<ThreadWork*>(raw)};
    WatchedThread watched;  // an open that waits on a FIFO ends the job instead of holding its claim
    std::shared_ptr<JobRegistry> registry = work->job->start().registry;
    run_job(std::move(work));  // all of the job, its inputs too, is gone before it counts as ended
    registry->job_thread_ended();
    return nullptr;
}

// A detached thread with the job's stack; the work is the thread's once it started.
Status start_thread(std::unique_ptr<ThreadWork>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, job_stack_size);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int rc = pthread_create(&thread, &attributes, run_job_thread, work.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0) return fail(fmt::format("could not start a thread for the job: {}", std::strerror(rc)));
    (void)work.release();
    return {};
}

}  // namespace

RunningJob::RunningJob(JobStart start, ClaimTicket ticket, std::string id, AnswerReceiver answers)
    : start_(std::move(start)),
      ticket_(std::move(ticket)),
      id_(std::move(id)),
      answers_(std::move(answers)) {}

void RunningJob::publish(const JobEvent& event) const {
    publish_job_event(*start_.app, id_, event);
}

void RunningJob::close() {
    if (closed_) return;
    closed_ = true;
    start_.registry->release_repository(ticket_);
    start_.registry->unregister_job(id_);
}

void RunningJob::finish(const JobEvent& event) {
    close();
    if (finished_) return;
    finished_ = true;
    publish(event);
}

Result<std::string> spawn_job(JobStart start, JobBody body) {
    JobRegistry& registry = *start.registry;
    auto claimed = registry.claim_repository(start.claim);
    if (!claimed) return fail(claimed.error());
    std::string id = new_uuid_v4();
    auto channel = make_answer_channel();
    registry.register_job(id, std::move(channel.sender));

    const ClaimTicket ticket = *claimed;
    auto work = std::make_unique<ThreadWork>(
        ThreadWork{std::make_unique<RunningJob>(std::move(start), ticket, id, std::move(channel.receiver)),
                   std::move(body)});
    registry.job_thread_started();
    if (auto started = start_thread(work); !started) {
        registry.job_thread_ended();
        registry.unregister_job(id);
        registry.release_repository(ticket);
        return fail(started.error());
    }
    return id;
}

}  // namespace morvik::jobs
