// The setup step's order is fixed: later stores read the ones before them (the generated git
// configuration reads the library, pruning agent access reads it too), and AppState is
// registered only once it is whole. Each store adds its step at its number below.
#include "startup/app_setup.hpp"

#include <memory>

#include "agent/agent_access_file.hpp"
#include "agent/prune_agent_access.hpp"
#include "app/app_state.hpp"
#include "app/data_dir_argument.hpp"
#include "commands/table/remote_dispatcher.hpp"
#include "core/panic_hook.hpp"
#include "fleet/connection_task.hpp"
#include "git/commits/commit_node_cache.hpp"
#include "gitconfig/generated_config_writer.hpp"
#include "gitconfig/git_folders.hpp"
#include "jobs/job_registry.hpp"
#include "library/activity_log.hpp"
#include "library/library_access_view.hpp"
#include "library/library_file.hpp"
#include "library/library_settings_view.hpp"
#include "mcp/agent_registry.hpp"
#include "network/remote_checks.hpp"
#include "sshtrust/known_hosts_file.hpp"
#include "sshtrust/ssh_known_hosts_file.hpp"
#include "startup/open_main_window.hpp"

namespace morvik::startup {

namespace {

// A stored file's sibling in the same folder.
std::filesystem::path sibling(const std::filesystem::path& path, const char* name) {
    return path.parent_path() / name;
}

}  // namespace

Status app_setup(app::AppHandle& app) {
    // 1. The panic hook, then the starting line.
    install_panic_hook();

    // 2. The data folder.
    auto data_folder = app.data_folder();
    if (!data_folder) return fail(data_folder.error());

    // 3. The known-hosts path.
    const auto known_hosts_path = *data_folder / "known_hosts.json";

    // 4. Known hosts.
    auto known_hosts = sshtrust::load_known_hosts(known_hosts_path);
    if (!known_hosts) return fail(known_hosts.error());

    // 5. The data folder for every later step: the folder of the known-hosts path.
    if (known_hosts_path.parent_path().empty()) return fail("the known hosts file has no folder");

    // 6. libgit2's own folders and search paths under git/.
    const auto stored_folder = known_hosts_path.parent_path();
    if (auto folders = gitconfig::configure_libgit2(stored_folder); !folders) return fail(folders.error());
    git::set_cache_folder(stored_folder / "cache");

    // 7. The SSH known-hosts file.
    if (auto written = sshtrust::write_ssh_known_hosts(stored_folder, *known_hosts); !written)
        return fail(written.error());

    // 8. The library.
    auto stored_library = library::load_library(sibling(known_hosts_path, "library.json"));
    if (!stored_library) return fail(stored_library.error());

    // 9. The generated git configuration.
    if (auto applied =
            gitconfig::apply_git_settings(stored_folder, library::library_settings_of(*stored_library));
        !applied)
        return fail(applied.error());

    // 10. Remote checks.
    auto remote_checks = network::load_remote_checks(sibling(known_hosts_path, "remote-checks.json"));
    if (!remote_checks) return fail(remote_checks.error());

    // 11. The sibling paths of the other stored files.
    const auto library_path = sibling(known_hosts_path, "library.json");
    const auto remote_checks_path = sibling(known_hosts_path, "remote-checks.json");
    const auto agent_access_path = sibling(known_hosts_path, "agent-access.json");

    // 12. Agent access rules (never fails).
    auto agent_access = agent::load_agent_access(agent_access_path);

    // 13. Pruned against the library, and saved when that changed them; a failed save is fatal.
    auto library_ids = agent::library_ids(library::access_library_of(*stored_library));
    if (agent::prune_agent_access(agent_access, library_ids)) {
        auto saved = agent::save_agent_access(agent_access, agent_access_path);
        if (!saved) return fail(saved.error());
    }

    // 14. The job registry.
    auto jobs = jobs::new_job_registry();

    // 15. The registry of connected agents, empty.
    auto agents = mcp::new_agent_registry();

    // 16. The activity log settings (never fails; 7 days by default).
    auto activity_log = library::load_log_settings(sibling(known_hosts_path, "activity"));

    // 17. AppState, whole, registered with the application.
    auto state = std::shared_ptr<app::AppState>(new app::AppState{
        .known_hosts_path = known_hosts_path,
        .library_path = library_path,
        .remote_checks_path = remote_checks_path,
        .agent_access_path = agent_access_path,
        .agents = std::move(agents),
        .jobs = std::move(jobs),
        .data_dir_argument = app::data_dir_argument(),
    });
    **state->library.lock() = std::move(*stored_library);
    **state->known_hosts_store.lock() = std::move(*known_hosts);
    **state->agent_access.lock() = std::move(agent_access);
    **state->remote_checks.lock() = std::move(*remote_checks);
    **state->activity_log.lock() = std::move(activity_log);
    app.registry().manage(std::move(state));

    // 18. The fleet client from the sibling "fleet.json", its connection, then its registration.
    auto fleet = std::make_shared<fleet::Fleet>(fleet::new_fleet(sibling(known_hosts_path, "fleet.json")));
    fleet->shared->run_remote_command = [&app](const std::string& from, const std::string& command,
                                               const json::Value& args) {
        return commands::run_remote_command(app, from, command, args);
    };
    fleet::resume_connection(app, *fleet);
    app.registry().manage(std::move(fleet));

    // 19. The main window, with the navigation and new-window filters.
    if (auto opened = open_main_window(app); !opened) return opened;
    return {};
}

}  // namespace morvik::startup
