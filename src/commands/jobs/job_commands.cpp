// Starting each job kind: the claim, the job's request from the library, its thread.
#include "commands/jobs/job_commands.hpp"

#include "fleet/remote_calls.hpp"
#include "jobs/answer_dto.hpp"
#include "jobs/check_job.hpp"
#include "jobs/clone_job.hpp"
#include "jobs/fetch_job.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/repo_job.hpp"

namespace morvik::commands {

jobs::JobStart job_start(app::AppHandle& app, app::AppState& state, const std::string& claim,
                         const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // The values fill JobStart by position and must follow the order of its fields. The
    // application goes in by address, so the handle has to outlive each use the job makes of it.
    return jobs::JobStart{&app, state.jobs, state.known_hosts_path, claim, ssh_key_path, use_agent};
}

Result<std::string> start_fetch_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // Fetch has a spawner of its own, so no job kind is passed along as in the starters built on
    // spawn_repo_job.
    return jobs::spawn_fetch_job(job_start(app, state, repo_path, ssh_key_path, use_agent));
}

Result<std::string> start_pull_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                   const std::string& branch, const std::optional<std::string>& ssh_key_path,
                                   bool use_agent) {
    // The type of the second argument tells spawn_repo_job which job to run, and its fields carry
    // that job's input; here that is just the branch.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::PullJob{branch});
}

Result<std::string> start_pull_all_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // PullAllJob has no input, so the type alone makes the choice.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::PullAllJob{});
}

Result<std::string> start_lfs_pull_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // As with PullAllJob, the empty request only names the kind; the repository comes from the
    // claim in JobStart.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::LfsPullJob{});
}

Result<std::string> start_lfs_lock_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path, const lfs::LockAction& action,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // The lock action is passed on as received, with no check before the job starts.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::LfsLockJob{action});
}

// Pushing "main" to "dev" on "origin" builds PushJob{"main", "origin", "dev", nullopt,
// set_upstream}. The first three are all strings, so a wrong order would compile and push
// elsewhere.
Result<std::string> start_push_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                   const std::string& branch, const std::string& remote,
                                   const std::string& remote_branch, bool set_upstream,
                                   const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // The window's push carries no approved commit: only an agent's push is checked for a move.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::PushJob{branch, remote, remote_branch, std::nullopt, set_upstream});
}

Result<std::string> start_push_tag_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path, const std::string& tag,
                                       const std::string& remote,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // The tag comes before the remote here, while DeleteOnRemoteJob takes the remote first.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::PushTagJob{tag, remote});
}

Result<std::string> start_delete_remote_job(app::AppHandle& app, app::AppState& state,
                                            const std::string& repo_path, const std::string& remote,
                                            const std::string& kind, const std::string& name,
                                            const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // Three strings in a row, told apart only by position: deleting tag "v1" on "origin" gives
    // {"origin", "tag", "v1"}.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::DeleteOnRemoteJob{remote, kind, name});
}

Result<std::string> start_check_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const std::optional<std::string>& remote,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // The optional remote goes to the spawner beside the JobStart and is not resolved here, so
    // absent stays distinct from a named remote.
    return jobs::spawn_check_job(job_start(app, state, repo_path, ssh_key_path, use_agent), remote);
}

Result<std::string> start_clone_job(app::AppHandle& app, app::AppState& state, const std::string& url,
                                    const std::string& dest, bool submodules,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // The destination is used twice, as the claim and as the clone's target, and the two must stay
    // the same folder. The URL takes no part in the claim.
    return jobs::spawn_clone_job(job_start(app, state, dest, ssh_key_path, use_agent),
                                 jobs::CloneRequest{url, dest, submodules});
}

Result<std::string> start_update_submodules_job(app::AppHandle& app, app::AppState& state,
                                                const std::string& repo_path,
                                                const std::vector<std::string>& paths,
                                                const std::optional<std::string>& ssh_key_path,
                                                bool use_agent) {
    // An empty list is passed on as it is, not expanded here, because the job gives it the meaning
    // of every submodule that needs an update.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::UpdateSubmodulesJob{paths});
}

Result<std::string> start_align_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const submodules::AlignPlan& plan,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent) {
    // The plan goes to the job unchecked, and the claim covers only the repository path named
    // here.
    return jobs::spawn_repo_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                jobs::AlignJob{plan});
}

// Ownership is settled before the answer is read. With no fleet registered, or no remote owner for
// the id, control falls through to this machine's registry.
Status answer_job_question(app::AppHandle& app, app::AppState& state, const std::string& job_id,
                           const json::Value& answer) {
    // A job started on another machine is answered there; null only once that machine took it.
    if (auto fleet = app.registry().find<fleet::Fleet>())
        if (auto owner = fleet::remote_job_owner(*fleet, job_id)) {
            // The answer is wrapped unread, so the owning machine does the reading and reports a
            // malformed one. For job "j7" the arguments are {"answer": ..., "jobId": "j7"}.
            json::Value args =
                json::Value::object({{"answer", answer}, {"jobId", json::Value::from_string(job_id)}});
            auto relayed = fleet::remote_call(app, *fleet->shared, *owner, "answer_job_question", args);
            // A failed relay is returned as the error and never retried on the local registry,
            // since the job belongs to the other machine. On success the relayed value is dropped,
            // as this command answers only a status.
            if (!relayed) return fail(relayed.error());
            return {};
        }
    auto read = jobs::read_answer(answer);
    if (!read) return fail(read.error());
    // Reached only for a job without a remote owner and with an answer that could be read; the
    // parsed answer is moved out, so it must not be used afterwards.
    return state.jobs->answer_job(job_id, std::move(*read));
}

Status adopt_agent_job(app::AppState& state, const std::string& job_id) {
    // Unlike answers, adoption asks no fleet: only this machine's registry is searched for the id.
    return state.jobs->adopt_agent_job(job_id);
}

}  // namespace morvik::commands
