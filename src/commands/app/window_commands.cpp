// The developer tools and the folder picker, both owned by the window shell.
#include "commands/app/window_commands.hpp"

#include "core/url_parts.hpp"

namespace morvik::commands {

// Passes two requests to the window shell, the developer tools switch and the folder picker, and
// turns the picker's answer, a path or a URL, into a plain path.
Status toggle_devtools(app::AppWindow& window) {
    if (window.devtools_open().value_or(false))
        window.close_devtools();
    else
        window.open_devtools();
    return {};
}

std::optional<std::string> pick_repository_folder(app::AppHandle& app) {
    auto picked = app.dialogs().pick_folder();
    if (!picked) return std::nullopt;
    return picked_folder_path(*picked);
}

std::optional<std::string> picked_folder_path(const std::string& picked) {
    const auto scheme = url_scheme(picked);
    if (scheme.empty()) return picked;
    if (scheme != "file") return std::nullopt;
    std::string_view rest = std::string_view(picked).substr(5);
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Without "//" there is no host part, so "file:/tmp" gives "/tmp", while the relative
    // "file:tmp" gives none.
    if (!rest.starts_with("//"))
        return rest.starts_with('/') ? std::optional(percent_decode(rest)) : std::nullopt;
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;  // a host and no path
    const auto host = rest.substr(0, slash);
    const auto path = percent_decode(rest.substr(slash));
    if (host.empty() || host == "localhost") return path;
    return "//" + std::string(host) + path;
}

}  // namespace morvik::commands
