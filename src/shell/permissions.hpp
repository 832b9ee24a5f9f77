// Permissions of the window shell's own commands ("plugin:{group}|{command}"). A page may call
// one only when a capability grants it to the page's window and the page is of the
// application's own origin. The program's own commands are outside this scheme.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::shell {

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;          // window labels it applies to
    bool own_origin_only = true;               // pages of the application's own origin only
    std::vector<std::string> commands;         // full names, sorted
    std::vector<std::string> open_path_scope;  // path patterns open_path may open
};

// The capability with this identifier; the program defines only "default".
std::optional<Capability> capability_named(std::string_view identifier);

// Whether any of the capabilities grants the command to a page of this window.
bool is_granted(std::span<const Capability> capabilities, std::string_view command,
                std::string_view window_label, bool own_origin);

// Whether a path pattern of open_path's scope matches every path ("**").
bool scope_allows_every_path(std::span<const Capability> capabilities);

}  // namespace morvik::shell
