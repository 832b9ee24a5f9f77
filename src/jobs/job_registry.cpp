// The job registry's four tables, each behind its own lock; no operation takes two of them.
#include "jobs/job_registry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "core/logging.hpp"
#include "git/kept/kept_links.hpp"
#include "jobs/claim_key.hpp"

namespace morvik::jobs {

namespace {

constexpr auto claim_retry_step = std::chrono::milliseconds{200};

// With the claim held nothing of ours is at work there: links that an operation which did not
// finish (the process ended) left aside go back first, or the log says where they are.
void put_back_links_left_aside(const std::string& path) {
    if (std::string left = git::put_back_links_left_aside(path); !left.empty())
        log_warn("morvik_lib::jobs", "{}: {}", path, left);
}

}  // namespace

JobRegistry::JobRegistry() : busy_{"job"}, claimed_before_{"job"}, waiting_{"job"}, agent_jobs_{"job"} {}

std::shared_ptr<JobRegistry> new_job_registry() {
    return std::make_shared<JobRegistry>();
}

Result<ClaimTicket> JobRegistry::claim_repository(const std::string& path) {
    // The file system is asked before the lock is taken.
    ClaimTicket ticket{claim_keys(path).folder, ++last_ticket_};
    const std::vector<std::string> earlier_keys = keys_before_a_repository(path);
    {
        auto busy = busy_.lock();
        if (!busy) return fail(busy.error());
        // A clone holds its destination by the key it had when the clone began: once the folder
        // and its git folder are made, they have keys of their own, which would let a second job
        // in while the clone writes there.
        const bool held_before =
            std::any_of(earlier_keys.begin(), earlier_keys.end(),
                        [&](const std::string& key) { return key != ticket.key && (*busy)->contains(key); });
        if (held_before || !(*busy)->try_emplace(ticket.key, ticket.number).second)
            return fail(fmt::format("a job is already running for {}", path));
    }
    if (first_claim_of(ticket.key)) put_back_links_left_aside(path);
    return ticket;
}

bool JobRegistry::first_claim_of(const std::string& key) {
    auto claimed = claimed_before_.lock();
    return claimed && (*claimed)->insert(key).second;
}

void JobRegistry::release_repository(const ClaimTicket& ticket) {
    auto busy = busy_.lock();
    if (!busy) return;
    auto held = (*busy)->find(ticket.key);
    if (held != (*busy)->end() && held->second == ticket.number) (*busy)->erase(held);
}

Result<ClaimTicket> JobRegistry::claim_repository_waiting(const std::string& path,
                                                          std::chrono::milliseconds timeout) {
    // The deadline is fixed before the first try, on a clock that never jumps.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto claimed = claim_repository(path)) return claimed;
        if (std::chrono::steady_clock::now() >= deadline || stopping_)
            return fail("Morvik is still busy with this repository: try again in a moment");
        std::this_thread::sleep_for(claim_retry_step);
    }
}

void JobRegistry::register_job(const std::string& id, AnswerSender answers) {
    auto waiting = waiting_.lock();
    if (waiting && !stopping_) (*waiting)->insert_or_assign(id, std::move(answers));
}

void JobRegistry::unregister_job(const std::string& id) {
    auto waiting = waiting_.lock();
    if (waiting) (*waiting)->erase(id);
}

Status JobRegistry::answer_job(const std::string& id, const JobAnswer& answer) {
    auto waiting = waiting_.lock();
    if (!waiting) return fail(waiting.error());
    auto entry = (*waiting)->find(id);
    if (entry == (*waiting)->end()) return fail(fmt::format("no job waiting for an answer with id {}", id));
    return entry->second.send(answer);
}

void JobRegistry::enter_agent_job(const std::string& id, Sender<AdoptionSignal> adoption) {
    auto agent_jobs = agent_jobs_.lock();
    if (agent_jobs && !stopping_) (*agent_jobs)->insert_or_assign(id, std::move(adoption));
}

void JobRegistry::remove_agent_job(const std::string& id) {
    auto agent_jobs = agent_jobs_.lock();
    if (agent_jobs) (*agent_jobs)->erase(id);
}

Status JobRegistry::adopt_agent_job(const std::string& id) {
    auto agent_jobs = agent_jobs_.lock();
    if (!agent_jobs) return fail(agent_jobs.error());
    auto entry = (*agent_jobs)->find(id);
    if (entry == (*agent_jobs)->end()) return fail(fmt::format("no agent job waiting with id {}", id));
    if (!entry->second.send(AdoptionSignal{})) return fail("the job is no longer waiting");
    return {};
}

void JobRegistry::job_thread_started() {
    std::lock_guard lock{threads_mutex_};
    ++running_threads_;
}

void JobRegistry::job_thread_ended() {
    std::lock_guard lock{threads_mutex_};
    if (--running_threads_ == 0) threads_ended_.notify_all();
}

bool JobRegistry::stop_jobs(std::chrono::milliseconds limit) {
    stopping_ = true;
    // Dropping the senders wakes every receiver that waits: it finds its channel closed.
    if (auto waiting = waiting_.lock()) (*waiting)->clear();
    if (auto agent_jobs = agent_jobs_.lock()) (*agent_jobs)->clear();
    std::unique_lock lock{threads_mutex_};
    return threads_ended_.wait_for(lock, limit, [&] { return running_threads_ == 0; });
}

}  // namespace morvik::jobs
