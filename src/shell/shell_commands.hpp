// The window shell's own commands, which the page calls by their full names before the
// program's command table is consulted: "plugin:event|listen", "plugin:event|unlisten",
// "plugin:clipboard-manager|write_text", "plugin:opener|open_path",
// "plugin:opener|reveal_item_in_dir" and "plugin:window|set_theme".
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/responder.hpp"
#include "core/json_value.hpp"
#include "shell/clipboard.hpp"
#include "shell/event_subscriptions.hpp"
#include "shell/opener.hpp"
#include "shell/permissions.hpp"

namespace morvik::shell {

// What a shell command works on: the calling page and the shell's facilities.
struct ShellCommandTarget {
    EventSubscriptions& subscriptions;
    ViewId view;
    Clipboard& clipboard;
    Opener& opener;
    std::span<const Capability> capabilities;
    // Where the window's start theme is kept; none when the data folder is not known.
    std::optional<std::filesystem::path> data_folder;
};

// The command by which the page keeps its theme for the window's next start.
inline constexpr std::string_view set_theme_command = "plugin:window|set_theme";

// Whether the name is one of the shell's own ("plugin:" and a group).
bool is_shell_command(std::string_view name);

// The reply of a shell command called from a page of the window `window_label`. A command no
// capability grants that page is refused with "{name} not allowed for window {label}" and does
// nothing; a granted command this shell does not serve answers "{name} is not available in
// this window shell". Argument errors are those of the program's commands.
commands::Reply serve_shell_command(std::string_view name, const json::Value& args,
                                    std::string_view window_label, bool own_origin,
                                    ShellCommandTarget& target);

// The reply of "plugin:window|set_theme" `call` {theme}: the theme stored in `data_folder` for the
// next start. Shared with the headless host, which has a data folder and no window. Errors: "no
// data folder to keep the theme in" without one, those of the argument and of store_start_theme.
commands::Reply keep_start_theme(const commands::CommandCall& call,
                                 const std::optional<std::filesystem::path>& data_folder);

}  // namespace morvik::shell
