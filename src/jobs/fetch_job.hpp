// The fetch job: fetches the remote "origin" of a repository and ends with "done" (the snapshot
// after the fetch, what arrived, the equivalent command line) or "failed".
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "core/result.hpp"
#include "git/snapshot/snapshot.hpp"
#include "jobs/answer_channel.hpp"
#include "jobs/job_thread.hpp"
#include "network/fetch_summary.hpp"

namespace morvik::jobs {

// Starts the fetch of start.claim, the repository path; answers the job id or spawn_job's errors.
Result<std::string> spawn_fetch_job(JobStart start);

// The fetch itself, also for an agent's fetch on its own thread: "Connecting…", a working copy of
// the known hosts, fetch_remote of "origin" asking on the job's answer channel (a passphrase
// anew on every request), then the host keys saved whatever the fetch answered. Errors: "known
// hosts lock poisoned" (nothing fetched), and fetch_remote's.
Result<network::FetchSummary> run_fetch_job(app::AppHandle& app, const std::string& job_id,
                                            const std::filesystem::path& known_hosts_path,
                                            const std::string& repo_path,
                                            const std::optional<std::string>& key_path, bool use_agent,
                                            AnswerReceiver& answers,
                                            std::optional<std::chrono::milliseconds> timeout);

// The snapshot a fetch's "done" carries, with the repository's remote checks. Errors: "remote
// checks lock poisoned", the snapshot's.
Result<git::RepoSnapshot> snapshot_after_fetch(app::AppState& state, const std::string& path);

}  // namespace morvik::jobs
