// Jobs an agent starts: run on the thread serving its tool call, waiting for a busy repository,
// announced to the window with "agent-job" and given a moment to be adopted before they start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/agent_job_waits.hpp"
#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "jobs/repo_job.hpp"
#include "network/fetch_summary.hpp"

namespace morvik::jobs {

struct AgentFetch {
    network::FetchSummary summary;
    std::vector<std::string> commands;
};

// Fetches origin of the repository for an agent on the calling thread; its final event ("done"
// or "failed") is published after the repository was released. Errors: "Morvik is still busy
// with this repository: try again in a moment" (no job made), run_fetch_job's, "remote checks
// lock poisoned", the snapshot's.
Result<AgentFetch> start_agent_fetch_job(app::AppHandle& app, const std::string& repo_id,
                                         const std::string& repo_path,
                                         const std::optional<std::string>& key_path, bool use_agent,
                                         const app::AgentJobWaits& waits);

// Runs the repository job for an agent on the calling thread, announced with the kind ("push",
// "lfs", "submodules"); its final event ("synced" or "failed") comes after the release. Errors:
// "Morvik is still busy with this repository: try again in a moment" (no job made), run_repo_job's.
Result<equiv::Outcome> start_agent_repo_job(app::AppHandle& app, const std::string& repo_id,
                                            const std::string& repo_path, const std::string& kind,
                                            const RepoJob& job, const std::optional<std::string>& key_path,
                                            bool use_agent, const app::AgentJobWaits& waits);

}  // namespace morvik::jobs
