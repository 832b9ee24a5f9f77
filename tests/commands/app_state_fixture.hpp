// An AppState over a fresh data folder, as the set-up step builds it for a first start.
#pragma once

#include <filesystem>
#include <memory>

#include "app/app_state.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::test {

inline std::unique_ptr<app::AppState> state_in(const std::filesystem::path& folder) {
    return std::unique_ptr<app::AppState>(new app::AppState{
        .known_hosts_path = folder / "known_hosts.json",
        .library_path = folder / "library.json",
        .remote_checks_path = folder / "remote-checks.json",
        .agent_access_path = folder / "agent-access.json",
        .agents = mcp::new_agent_registry(),
        .jobs = jobs::new_job_registry(),
    });
}

}  // namespace morvik::test
