// Running a clone job and answering its id.
#include "jobs/clone_job.hpp"

#include "jobs/job_state.hpp"
#include "jobs/publish_job_event.hpp"
#include "jobs/question_channel.hpp"
#include "sshtrust/known_hosts_store.hpp"

namespace morvik::jobs {
namespace {

// Runs the clone but leaves the claim and the final event to the caller, which handles both once
// it has the result.
Result<equiv::Outcome> run_clone(RunningJob& job, const CloneRequest& request) {
    const JobStart& start = job.start();
    job.publish(ProgressEvent{"Connecting…"});
    app::AppState& state = job_state(job.app());
    auto working = sshtrust::working_copy(state.known_hosts_store);
    if (!working) return fail(working.error());
    QuestionChannel channel{&job.app(), job.id(), &job.answers(), std::nullopt};
    network::CredentialSettings settings = network::credential_settings(start.key_path, start.use_agent);
    auto cloned = clone_repository(request, std::move(settings), *working,
                                   network::keeping_provider(asking_provider(channel)),
                                   question_asker(channel), progress_reporter(job.app(), job.id()));
    // Runs before the result is looked at: a host key accepted during a clone that then failed is
    // stored too.
    sshtrust::apply_pending_host_keys(state.known_hosts_store, *working, start.known_hosts_path);
    return cloned;
}

}  // namespace

Result<std::string> spawn_clone_job(JobStart start, CloneRequest request) {
    return spawn_job(std::move(start), [request = std::move(request)](RunningJob& job) {
        auto cloned = run_clone(job, request);
        // Closing comes before the final event, so the claim is already free when a listener hears
        // that the clone ended.
        job.close();
        if (!cloned) return job.finish(FailedEvent{cloned.error()});
        // The claim is the destination as asked for, not the folder a link there leads to.
        job.finish(ClonedEvent{job.start().claim, cloned->message, cloned->commands});
    });
}

}  // namespace morvik::jobs
