// A repository job's final event, and the repository an agent's job names.
#include "jobs/finish_job.hpp"

#include <fmt/format.h>

#include "jobs/job_state.hpp"
#include "jobs/publish_job_event.hpp"
#include "library/inherited_settings.hpp"

namespace morvik::jobs {

// Copies the snapshot and the outcome, because the result stays the caller's; an error's text goes
// into the event unchanged.
JobEvent repo_job_event(const Result<RepoJobResult>& result) {
    if (!result) return FailedEvent{result.error()};
    return SyncedEvent{result->snapshot, result->outcome.message, result->outcome.commands};
}

void finish_job(app::AppHandle& app, const std::string& job_id, const Result<RepoJobResult>& result) {
    publish_job_event(app, job_id, repo_job_event(result));
}

Result<JobAuth> job_repository(app::AppHandle& app, const std::string& repo_id) {
    // The lock is held until the function returns, so the settings are read and copied into
    // JobAuth under it, and the caller gets values rather than references into the library.
    auto library = job_state(app).library.lock();
    if (!library) return fail(library.error());
    auto auth = library::repository_auth(**library, repo_id);
    if (!auth) return fail(fmt::format("no repository with id {}", repo_id));
    return JobAuth{auth->ssh_key_path, auth->use_agent};
}

}  // namespace morvik::jobs
