// Every command the front end can call: name, path, body, arguments in the body's order.
// Keep the rows sorted by name; the lookup relies on it.
#include "commands/command_table.hpp"

#include <algorithm>

#include "commands/app_commands.hpp"
#include "commands/git_config_commands.hpp"
#include "commands/window_commands.hpp"
#include "commands/known_hosts_commands.hpp"

namespace morvik::commands {

// Holds the rows through which a command name reaches its body, and finds a row by name. The first
// call to command_table builds the rows, and later calls view the same static array. find_command
// searches that view and answers a pointer into it, or null, so a row it hands out stays valid
// until the program exits.
std::span<const Command> command_table() {
    // Initialised once, even when threads arrive together. The Command constructor throws for a
    // coroutine body on a Sync row, so such a row fails here and not when its command is called.
    // No row passes a RemoteUse, so each keeps the default of not being served to other machines.
    static const Command table[] = {
        {"app_info", Path::Sync, app_info, inject::app()},
        {"check_host_published_keys", Path::Async, check_host_published_keys, inject::state(),
         arg::text("host")},
        {"generated_git_config", Path::Sync, generated_git_config, inject::state(), arg::opt_text("repoId")},
        {"import_git_config_preview", Path::Sync, import_git_config_preview},
        {"init_fixture_repos", Path::Sync, init_fixture_repos, arg::text("basePath")},
        {"known_hosts", Path::Sync, known_hosts, inject::state()},
        {"memory_report", Path::Sync, memory_report},
        {"pick_repository_folder", Path::Async, pick_repository_folder, inject::app()},
        {"read_text_file", Path::Sync, read_text_file, arg::text("path")},
        {"remove_known_host", Path::Sync, remove_known_host, inject::state(), arg::text("host"),
         arg::opt_text("fingerprint")},
        {"repository_own_config", Path::Sync, repository_own_config, arg::text("path")},
        {"reset_app_state", Path::Sync, reset_app_state, inject::app(), inject::state()},
        {"toggle_devtools", Path::Sync, toggle_devtools, inject::window()},
        {"set_confirm_host_keys_over_https", Path::Sync, set_confirm_host_keys_over_https, inject::state(),
         arg::flag("on")},
        {"set_host_published_keys", Path::Sync, set_host_published_keys, inject::state(), arg::text("host"),
         arg::opt_text("url")},
        {"write_text_file", Path::Sync, write_text_file, arg::text("path"), arg::text("contents")},
    };
    return table;
}

const Command* find_command(std::string_view name) {
    auto table = command_table();
    auto row = std::lower_bound(table.begin(), table.end(), name,
                                [](const Command& c, std::string_view n) { return c.name < n; });
    // lower_bound answers a position, not a match: an unknown name may give the end or another
    // row. The end is tested first because it must not be dereferenced.
    if (row == table.end() || row->name != name) return nullptr;
    return &*row;
}

}  // namespace morvik::commands
