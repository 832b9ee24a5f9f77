#include "commands/job_commands.hpp"

#include "fleet/remote_calls.hpp"
#include "jobs/answer_dto.hpp"
#include "jobs/fetch_job.hpp"

namespace morvik::commands {

jobs::JobStart job_start(app::AppHandle& app, app::AppState& state, const std::string& claim,
                         const std::optional<std::string>& ssh_key_path, bool use_agent) {
    return jobs::JobStart{&app, state.jobs, state.known_hosts_path, claim, ssh_key_path, use_agent};
}

Result<std::string> start_fetch_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent) {
    return jobs::spawn_fetch_job(job_start(app, state, repo_path, ssh_key_path, use_agent));
}

Status answer_job_question(app::AppHandle& app, app::AppState& state, const std::string& job_id,
                           const json::Value& answer) {
    // A job started on another machine is answered there; null only once that machine took it.
    if (auto fleet = app.registry().find<fleet::Fleet>())
        if (auto owner = fleet::remote_job_owner(*fleet, job_id)) {
            json::Value args =
                json::Value::object({{"answer", answer}, {"jobId", json::Value::from_string(job_id)}});
            auto relayed = fleet::remote_call(app, *fleet->shared, *owner, "answer_job_question", args);
            if (!relayed) return fail(relayed.error());
            return {};
        }
    auto read = jobs::read_answer(answer);
    if (!read) return fail(read.error());
    return state.jobs->answer_job(job_id, std::move(*read));
}

}  // namespace morvik::commands
