/*
 * Starts fetch and submodule jobs and passes answers on to jobs that are waiting. Both starters
 * pack the application, the shared state's registry and known-hosts path, and the caller's key
 * settings into one JobStart, with the repository path as the claim, and return the spawner's
 * Result unchanged. An answer takes another way: its JSON is read first, and the result goes to
 * the registry under the job's id.
 */
#include "commands/job_commands.hpp"

#include "jobs/answer_dto.hpp"
#include "jobs/fetch_job.hpp"
#include "jobs/update_submodules_job.hpp"

namespace morvik::commands {

jobs::JobStart job_start(app::AppHandle& app, app::AppState& state, const std::string& claim,
                         const std::optional<std::string>& ssh_key_path, bool use_agent) {
    return jobs::JobStart{&app, state.jobs, state.known_hosts_path, claim, ssh_key_path, use_agent};
}

Result<std::string> start_fetch_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent) {
    return jobs::spawn_fetch_job(job_start(app, state, repo_path, ssh_key_path, use_agent));
}

Result<std::string> start_update_submodules_job(app::AppHandle& app, app::AppState& state,
                                                const std::string& repo_path,
                                                const std::vector<std::string>& paths,
                                                const std::optional<std::string>& ssh_key_path,
                                                bool use_agent) {
    return jobs::spawn_update_submodules_job(job_start(app, state, repo_path, ssh_key_path, use_agent),
                                             paths);
}

Status answer_job_question([[maybe_unused]] app::AppHandle& app, app::AppState& state,
                           const std::string& job_id, const json::Value& answer) {
    // TODO(#35): when the fleet names the machine this machine started the job on
    // (remote_job_owner), relay {jobId, answer} unread to it through remote_call instead.
    auto read = jobs::read_answer(answer);
    // An unreadable answer ends here, before the registry is touched, so the caller gets the
    // reading error and can send another answer.
    if (!read) return fail(read.error());
    return state.jobs->answer_job(job_id, std::move(*read));
}

}  // namespace morvik::commands
