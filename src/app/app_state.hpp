// The one shared application state, built whole by the setup step and registered with the
// application; command bodies, jobs, agent tools and the fleet dispatcher reach it from there.
//
// Each store has a lock of its own whose poisoned text names the store ("library lock
// poisoned"). Locks held together are taken in this order: library, agent access, agent
// endpoint, connected agents. The activity log and known-hosts locks are never held together with
// the library's: copy what is needed from the library and release its lock first. Never hold a
// lock across a dialog, a network wait or an event emission.
//
// Header only: every module that serves commands names it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "agent/agent_access.hpp"
#include "app/agent_job_waits.hpp"
#include "core/locked.hpp"
#include "library/activity_log.hpp"
#include "library/library.hpp"
#include "mcp/agent_registry.hpp"
#include "network/remote_checks.hpp"
#include "sshtrust/known_hosts_store.hpp"

namespace morvik::mcp {
class AgentEndpoint;
}

// The registry belongs to the jobs, which stand above the state: it is only named here.
namespace morvik::jobs {
class JobRegistry;
}

namespace morvik::app {

struct AppState {
    // The four stored files' paths, siblings in the data folder (which is their folder; the
    // commands use the folder of library_path). Fixed for the run.
    std::filesystem::path known_hosts_path;
    std::filesystem::path library_path;
    std::filesystem::path remote_checks_path;
    std::filesystem::path agent_access_path;
    // The connected agents, shared by reference with the agent endpoint while one runs; its own
    // lock ("agents lock poisoned").
    std::shared_ptr<mcp::AgentRegistry> agents;
    // Busy repository folders, jobs waiting for an answer, agent jobs waiting to be adopted;
    // its own locks ("job lock poisoned").
    std::shared_ptr<jobs::JobRegistry> jobs;
    // The --data-dir folder of the command line, none without one; the agent setup command names it.
    std::optional<std::filesystem::path> data_dir_argument{};
    // The live library: the library commands change a copy and put it here once it is saved.
    Locked<library::Library> library{"library"};
    // The trusted SSH host keys, stored in known_hosts_path; each change is saved, both files,
    // before the lock is released.
    sshtrust::SharedKnownHosts known_hosts_store{"known hosts"};
    // The live agent access rules, stored in agent_access_path.
    Locked<agent::AgentAccess> agent_access{"agent access"};
    // The running agent endpoint, none while agent access is off (as at every start). Shared, so
    // that only the code that starts it needs its definition; it stops when it goes.
    Locked<std::shared_ptr<mcp::AgentEndpoint>> agent_endpoint{"agent"};
    // The activity log: its folder and the days kept; held for each append, page read, clear and
    // change of the kept days.
    Locked<library::ActivityLog> activity_log{"activity log"};
    // The last remote check of each repository and remote, stored in remote_checks_path; held
    // while a snapshot that shows them is built.
    Locked<network::RemoteChecks> remote_checks{"remote checks"};
    // How long agents' changes and jobs wait for a busy repository, adoption and answers.
    app::AgentJobWaits agent_job_waits{};
};

// The data folder of the state: the folder of library_path, "." when that path has none.
inline std::filesystem::path data_folder_of(const AppState& state) {
    auto folder = state.library_path.parent_path();
    return folder.empty() ? std::filesystem::path{"."} : folder;
}

}  // namespace morvik::app
