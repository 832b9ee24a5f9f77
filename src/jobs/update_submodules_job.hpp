// The submodule update job: brings the chosen submodules (or every one that needs it) to the
// commits the repository records, with the job's credentials and questions, and ends "synced"
// with the snapshot after it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "jobs/channel.hpp"
#include "jobs/finish_job.hpp"
#include "jobs/job_thread.hpp"

namespace morvik::jobs {

// Starts the update of start.claim, the repository path; answers the job id or spawn_job's errors.
Result<std::string> spawn_update_submodules_job(JobStart start, std::vector<std::string> paths);

// The work, on the calling thread with the repository claimed: "Updating submodules…", a working
// copy of the known hosts, follow_submodules with the paths (a passphrase asked once per job), the
// host keys saved, then the snapshot. Errors: "known hosts lock poisoned" (nothing done), "remote
// checks lock poisoned", the snapshot's.
Result<RepoJobResult> run_update_submodules_job(app::AppHandle& app, const std::string& job_id,
                                                const std::filesystem::path& known_hosts_path,
                                                const std::string& repo_path,
                                                const std::vector<std::string>& paths,
                                                const std::optional<std::string>& key_path, bool use_agent,
                                                Receiver<AnswerDto>& answers,
                                                std::optional<std::chrono::milliseconds> timeout);

}  // namespace morvik::jobs
