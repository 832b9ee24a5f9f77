// The repository job's run: progress, the kind's operation, what follows it, the host keys and
// the snapshot.
#include "jobs/repo_job.hpp"

#include <fmt/format.h>

#include "git/snapshot/snapshot.hpp"
#include "git/work_tree/read_submodules.hpp"
#include "jobs/job_check_recorder.hpp"
#include "jobs/job_snapshot.hpp"
#include "jobs/job_state.hpp"
#include "jobs/lfs_pull_job.hpp"
#include "jobs/publish_job_event.hpp"
#include "jobs/pull.hpp"
#include "jobs/question_channel.hpp"
#include "lfs/lfs_progress.hpp"
#include "lfs/locks_client.hpp"
#include "network/delete_on_remote.hpp"
#include "network/push.hpp"
#include "network/remote_checks.hpp"
#include "sshtrust/known_hosts_store.hpp"
#include "submodules/follow_submodules.hpp"
#include "submodules/run_align_plan.hpp"

namespace morvik::jobs {
namespace {

// What the run_kind overloads share. It holds references to run_repo_job's arguments and locals,
// so it must not outlive that call.
struct JobRun {
    app::AppHandle& app;
    const std::string& job_id;
    const std::string& path;
    network::RemoteAccess& access;

    void progress(std::string text) const { publish_job_event(app, job_id, ProgressEvent{std::move(text)}); }
};

// What follows a pull: the submodules that were in sync follow it, then the Git LFS files of
// the new checkout come.
equiv::Outcome after_pull(const JobRun& run, const std::vector<git::SubmoduleRow>& before,
                          equiv::Outcome pulled) {
    // The pull has succeeded by now, and this function has no way to return an error: later steps
    // can add to the outcome but not fail the job.
    pulled = submodules::follow_after_operation(run.path, before, run.access, std::move(pulled));
    run.progress("Getting Git LFS files…");
    auto lfs = lfs_pull_after_pull(run.path, run.access);
    if (!lfs) return pulled;
    pulled.message = fmt::format("{} {}", pulled.message, lfs->message);
    pulled.commands.push_back(std::move(lfs->command));
    return pulled;
}

Result<equiv::Outcome> run_kind(const JobRun& run, const PullJob& job) {
    run.progress(fmt::format("Pulling {}…", job.branch));
    // Read before the pull, because following needs to know how the submodules stood before the
    // checkout changed. A list that can't be read counts as empty and doesn't stop the pull.
    const auto before = git::list_submodules(run.path).value_or(std::vector<git::SubmoduleRow>{});
    auto pulled = pull_branch(run.path, job.branch, run.access);
    if (!pulled) return fail(pulled.error());
    return after_pull(run, before, std::move(*pulled));
}

Result<equiv::Outcome> run_kind(const JobRun& run, const PullAllJob&) {
    run.progress("Pulling every branch…");
    const auto before = git::list_submodules(run.path).value_or(std::vector<git::SubmoduleRow>{});
    auto pulled = pull_all_branches(run.path, run.access);
    if (!pulled) return fail(pulled.error());
    // Runs after a pull that moved nothing, too, so Git LFS files that an earlier download didn't
    // get have another chance.
    return after_pull(run, before, std::move(*pulled));
}

// After the remote took the tag push or deletion: the stored check of that remote follows. The
// remote has changed already, so a failure here is a note on the job's outcome, never its failure.
std::string record_tag_change(app::AppHandle& app, const std::string& path, const std::string& remote,
                              const std::string& tag, const std::optional<std::string>& commit) {
    app::AppState& state = job_state(app);
    // Held until the function returns, so the change to the checks and the writing of their file
    // happen under one lock.
    auto checks = state.remote_checks.lock();
    Status recorded = checks ? Status{} : fail(checks.error());
    // Saves when change_recorded_tag answers true; when it answers false there is nothing to write
    // and the status stays a success.
    if (checks && network::change_recorded_tag(**checks, path, remote, tag, commit))
        recorded = network::save_remote_checks(**checks, state.remote_checks_path);
    if (recorded) return {};
    // Starts with a space because callers append it straight to a finished message; on success
    // they append an empty text.
    return fmt::format(" The remote check of {} wasn't updated: {}.", remote, recorded.error());
}

// Nothing is recorded here afterwards, unlike for a tag: what push_branch_approved returns is the
// job's outcome or error as it stands.
Result<equiv::Outcome> run_kind(const JobRun& run, const PushJob& job) {
    run.progress(fmt::format("Pushing {} to {}…", job.branch, job.remote));
    return network::push_branch_approved(
        run.path,
        network::BranchPush{job.branch, job.remote, job.remote_branch, job.set_upstream, job.expected},
        run.access);
}

Result<equiv::Outcome> run_kind(const JobRun& run, const PushTagJob& job) {
    run.progress(fmt::format("Pushing tag {} to {}…", job.tag, job.remote));
    auto pushed = network::push_tag_checked(run.path, job.tag, job.remote, run.access);
    if (!pushed) return fail(pushed.error());
    pushed->outcome.message += record_tag_change(run.app, run.path, job.remote, job.tag, pushed->commit);
    return pushed->outcome;
}

Result<equiv::Outcome> run_kind(const JobRun& run, const DeleteOnRemoteJob& job) {
    run.progress(fmt::format("Deleting {} {} on {}…", job.kind, job.name, job.remote));
    auto deleted = network::delete_on_remote(run.path, job.remote, job.kind, job.name, run.access);
    if (!deleted) return fail(deleted.error());
    // Other kinds leave the stored check alone here. The missing commit marks the tag as gone,
    // where a tag push passes the commit it points to.
    if (job.kind == "tag")
        deleted->message += record_tag_change(run.app, run.path, job.remote, job.name, std::nullopt);
    return deleted;
}

// Here the download is the job itself, so its failure fails the job; after a pull the same failure
// is just worded in the message.
Result<equiv::Outcome> run_kind(const JobRun& run, const LfsPullJob&) {
    run.progress("Getting Git LFS files…");
    return get_lfs_files(run.path, run.access);
}

// The last text serves whatever action is neither taking nor releasing a lock, so an alternative
// added to LockAction would show it as well.
std::string lock_progress(const lfs::LockAction& action) {
    if (const auto* take = std::get_if<lfs::TakeLock>(&action)) return fmt::format("Locking {}…", take->path);
    if (const auto* release = std::get_if<lfs::ReleaseLock>(&action))
        return fmt::format("Unlocking {}…", release->path);
    return "Asking for Git LFS locks…";
}

Result<equiv::Outcome> run_kind(const JobRun& run, const LfsLockJob& job) {
    run.progress(lock_progress(job.action));
    // The locks are asked of origin, whichever remote the current branch tracks.
    return lfs::lfs_locks_client(run.path, "origin", job.action, network::lfs_ssh_context(run.access));
}

Result<equiv::Outcome> run_kind(const JobRun& run, const UpdateSubmodulesJob& job) {
    run.progress("Updating submodules…");
    return submodules::follow_submodules(run.path, submodules::Paths{job.paths}, run.access);
}

Result<equiv::Outcome> run_kind(const JobRun& run, const AlignJob& job) {
    run.progress("Checking everything first…");
    // The callback borrows run, so it must not be called once run_align_plan has returned.
    return submodules::run_align_plan(run.path, job.plan, run.access,
                                      [&run](std::string text) { run.progress(std::move(text)); });
}

// Pairs the outcome with a fresh snapshot. When the snapshot fails, its error becomes the job's,
// although the operation is done and isn't undone.
Result<RepoJobResult> snapshot_after(app::AppState& state, const std::string& path, equiv::Outcome outcome) {
    auto snapshot = snapshot_with_checks(state, path);
    if (!snapshot) return fail(snapshot.error());
    return RepoJobResult{std::move(*snapshot), std::move(outcome)};
}

}  // namespace

// Runs one job on the calling thread, from the known hosts to the snapshot. The order counts:
// access refers to the working copy, the operation reports through the guards around it, and the
// snapshot comes last so that it shows what the operation changed.
Result<RepoJobResult> run_repo_job(app::AppHandle& app, const std::string& job_id,
                                   const std::filesystem::path& known_hosts_path,
                                   const std::string& repo_path, network::CredentialSettings settings,
                                   AnswerReceiver& answers, std::optional<std::chrono::milliseconds> timeout,
                                   const RepoJob& job) {
    app::AppState& state = job_state(app);
    auto working = sshtrust::working_copy(state.known_hosts_store);
    if (!working) return fail(working.error());
    QuestionChannel channel{&app, job_id, &answers, timeout};
    // One access serves the whole job, so a passphrase kept from the fetch can also answer for the
    // submodules and Git LFS files that follow.
    network::RemoteAccess access{std::move(settings), *working,
                                 network::keeping_provider(asking_provider(channel)),
                                 question_asker(channel)};
    Result<equiv::Outcome> outcome = fail(std::string{});
    {
        // The recorder sits in this thread's slot, so the operation has to report from this thread
        // to be heard. The block ends it and the LFS sink before the host keys are applied and the
        // snapshot is made.
        JobRecorderScope recorder{app, repo_path};
        lfs::LfsSinkGuard lfs_sink{[&app, &job_id](std::string text) {
            publish_job_event(app, job_id, ProgressEvent{std::move(text)});
        }};
        JobRun run{app, job_id, repo_path, access};
        // Overload resolution picks the run_kind for the kind held; a kind added to RepoJob
        // without a matching overload stops this line from compiling.
        outcome = std::visit([&](const auto& kind) { return run_kind(run, kind); }, job);
    }
    // Comes before the outcome is checked, so that a host key accepted during the job isn't lost
    // when the operation fails later.
    sshtrust::apply_pending_host_keys(state.known_hosts_store, *working, known_hosts_path);
    if (!outcome) return fail(outcome.error());
    return snapshot_after(state, repo_path, std::move(*outcome));
}

// The job is moved into the closure, which therefore doesn't depend on the caller's copy while it
// runs.
Result<std::string> spawn_repo_job(JobStart start, RepoJob job) {
    return spawn_job(std::move(start), [job = std::move(job)](RunningJob& running) {
        const JobStart& start = running.start();
        network::CredentialSettings settings = network::credential_settings(start.key_path, start.use_agent);
        // The claim of the start serves as the repository path. No time-out is passed, so a
        // question waits until it is answered or its channel closes.
        auto result = run_repo_job(running.app(), running.id(), start.known_hosts_path, start.claim,
                                   std::move(settings), running.answers(), std::nullopt, job);
        running.close();
        // Success and failure both arrive in result, so the job finishes with an event either way.
        running.finish(repo_job_event(result));
    });
}

}  // namespace morvik::jobs
