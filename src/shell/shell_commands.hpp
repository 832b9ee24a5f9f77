// The window shell's own commands, which the page calls by their full names before the
// program's command table is consulted: "plugin:event|listen", "plugin:event|unlisten",
// "plugin:clipboard-manager|write_text", "plugin:opener|open_path",
// "plugin:opener|reveal_item_in_dir" and "plugin:window|set_theme".
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "commands/responder.hpp"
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

// Whether the name is one of the shell's own ("plugin:" and a group).
bool is_shell_command(std::string_view name);

// The reply of a shell command called from a page of the window `window_label`. A command no
// capability grants that page is refused with "{name} not allowed for window {label}" and does
// nothing; a granted command this shell does not serve answers "{name} is not available in
// this window shell". Argument errors are those of the program's commands.
commands::Reply serve_shell_command(std::string_view name, const json::Value& args, std::string_view window_label,
                                    bool own_origin, ShellCommandTarget& target);

}  // namespace morvik::shell
