// Running a fetch job: the fetch, its summary, the snapshot after.
#include "jobs/fetch_job.hpp"

#include "app/app_state.hpp"
#include "equiv/git_command_line.hpp"
#include "equiv/ssh_command_prefix.hpp"
#include "git/snapshot/snapshot.hpp"
#include "jobs/job_check_recorder.hpp"
#include "jobs/job_snapshot.hpp"
#include "jobs/job_state.hpp"
#include "jobs/publish_job_event.hpp"
#include "jobs/question_channel.hpp"
#include "network/fetch_remote.hpp"
#include "sshtrust/known_hosts_store.hpp"

namespace morvik::jobs {
namespace {

// A fetch that worked still ends as "failed" when the snapshot after it can't be taken; what
// arrived stays in the repository.
JobEvent fetch_outcome(RunningJob& job, const Result<network::FetchSummary>& fetched) {
    if (!fetched) return FailedEvent{fetched.error()};
    // Taken after the claim was released, so another job may already run beside it.
    auto snapshot = snapshot_with_checks(job_state(job.app()), job.start().claim);
    if (!snapshot) return FailedEvent{snapshot.error()};
    // Built from the same key and agent settings the fetch used; the remote name repeats the
    // literal in run_fetch_job, so the two must change together.
    std::string line = equiv::ssh_command_prefix(job.start().key_path, job.start().use_agent) +
                       equiv::git_command_line({"fetch", "origin"});
    return DoneEvent{std::move(*snapshot), *fetched, {std::move(line)}};
}

void fetch_job_thread(RunningJob& job) {
    const JobStart& start = job.start();
    auto fetched = run_fetch_job(job.app(), job.id(), start.known_hosts_path, start.claim, start.key_path,
                                 start.use_agent, job.answers(), std::nullopt);
    // Must precede fetch_outcome, whose snapshot is meant to be taken with the claim already
    // released.
    job.close();
    job.finish(fetch_outcome(job, fetched));
}

}  // namespace

// Taken after the claim was released, so another job may already run beside it.
Result<git::RepoSnapshot> snapshot_after_fetch(app::AppState& state, const std::string& path) {
    return snapshot_with_checks(state, path);
}

Result<std::string> spawn_fetch_job(JobStart start) {
    return spawn_job(std::move(start), fetch_job_thread);
}

// Leaves the claim, the snapshot and the final event to the caller, so it can also run on a thread
// that isn't a fetch job's own.
Result<network::FetchSummary> run_fetch_job(app::AppHandle& app, const std::string& job_id,
                                            const std::filesystem::path& known_hosts_path,
                                            const std::string& repo_path,
                                            const std::optional<std::string>& key_path, bool use_agent,
                                            AnswerReceiver& answers,
                                            std::optional<std::chrono::milliseconds> timeout) {
    publish_job_event(app, job_id, ProgressEvent{"Connecting…"});
    app::AppState& state = job_state(app);
    auto working = sshtrust::working_copy(state.known_hosts_store);
    if (!working) return fail(working.error());
    // Has to live through fetch_remote, which passes the refs the remote advertised to the
    // recorder once the fetch has succeeded.
    JobRecorderScope recorder{app, repo_path};

    // Holds pointers to the caller's app and answers, so it must not outlive this call.
    QuestionChannel channel{&app, job_id, &answers, timeout};
    network::CredentialSettings settings = network::credential_settings(key_path, use_agent);
    auto fetched = network::fetch_remote(repo_path, "origin", std::move(settings), *working,
                                         asking_provider(channel), question_asker(channel));
    // fetch_remote leaves the decided host keys in the working copy, so this comes after it, yet
    // before the result is looked at: keys accepted in a failed fetch are stored too.
    sshtrust::apply_pending_host_keys(state.known_hosts_store, *working, known_hosts_path);
    return fetched;
}

}  // namespace morvik::jobs
