// The capability "default": the core groups' default sets, the dialogs' message, open and save
// boxes (not ask or confirm), opening any path and showing it in the file manager (not opening
// web addresses), and writing clipboard text (no reading). 98 commands, for the window "main".
#include "shell/permissions.hpp"

#include <algorithm>

namespace morvik::shell {

namespace {

struct Grant {
    // The views point at string literals, which live as long as the program; text built at run
    // time must not be put here.
    std::string_view group;
    std::vector<std::string_view> commands;
};

const std::vector<Grant>& default_grants() {
    // Built on the first call and shared afterwards. Groups and commands may be listed in any
    // order, because default_capability sorts the full names.
    static const std::vector<Grant> grants = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "supports_multiple_windows", "version", "shell_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
          "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"activity_name",
          "available_monitors",
          "current_monitor",
          "cursor_position",
          "get_all_windows",
          "inner_position",
          "inner_size",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "scene_identifier",
          "set_theme",
          "theme",
          "title",
          "internal_toggle_maximize"}},
        {"dialog", {"message", "open", "save"}},
        {"opener", {"open_path", "reveal_item_in_dir"}},
        {"clipboard-manager", {"write_text"}},
    };
    return grants;
}

Capability default_capability() {
    // The command list starts empty and is filled below. The capability holds for the window
    // labelled "main", for the application's own origin only, and with "**" as its scope for
    // opening paths.
    Capability capability{"default", {"main"}, true, {}, {"**"}};
    for (const auto& grant : default_grants())
        for (const auto command : grant.commands)
            capability.commands.push_back(
                std::string("plugin:").append(grant.group).append("|").append(command));
    // is_granted looks commands up by binary search, which needs this order; without the sort,
    // granted commands could be reported as refused.
    std::ranges::sort(capability.commands);
    return capability;
}

}  // namespace

std::optional<Capability> capability_named(std::string_view identifier) {
    // The name must match exactly. Each call builds a new Capability, so changing the result does
    // not affect later callers; an unknown name gives nullopt.
    if (identifier == "default") return default_capability();
    return std::nullopt;
}

bool is_granted(std::span<const Capability> capabilities, std::string_view command,
                std::string_view window_label, bool own_origin) {
    // Origin, window and command must all be accepted by the same capability; one that fits the
    // window and another that fits the command do not add up. With no capabilities the answer is
    // false.
    return std::ranges::any_of(capabilities, [&](const Capability& capability) {
        if (capability.own_origin_only && !own_origin) return false;
        // Labels are compared as whole strings, with no patterns: "main" does not cover "main2".
        if (std::ranges::find(capability.windows, window_label) == capability.windows.end()) return false;
        // The list must be sorted, also in a capability made elsewhere than default_capability.
        // The command is the full name, so "open_path" without "plugin:opener|" is not found.
        return std::ranges::binary_search(capability.commands, command);
    });
}

bool scope_allows_every_path(std::span<const Capability> capabilities) {
    return std::ranges::any_of(capabilities, [](const Capability& capability) {
        return std::ranges::find(capability.open_path_scope, "**") != capability.open_path_scope.end();
    });
}

}  // namespace morvik::shell
