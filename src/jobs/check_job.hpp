// The remote checks job: asks one remote, or every remote of the repository, what it has now,
// stores each answer in remote-checks.json, and ends with "checked" (the snapshot, the remotes
// that failed, the command lines) or "failed".
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "jobs/job_event.hpp"
#include "jobs/job_thread.hpp"

namespace morvik::jobs {

// A remote that fails is a failure of the event and the next one is checked. Errors: the
// snapshot's (no remote named, or at the end), "known hosts lock poisoned", "remote checks lock
// poisoned", the writer's text of remote-checks.json.
Result<CheckedEvent> run_remote_checks(RunningJob& job, const std::optional<std::string>& remote);

// Starts the checks of start.claim; answers the job id or spawn_job's errors.
Result<std::string> spawn_check_job(JobStart start, std::optional<std::string> remote);

}  // namespace morvik::jobs
