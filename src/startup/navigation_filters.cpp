// Deciding what the main window may load and open.
#include "startup/navigation_filters.hpp"

#include <algorithm>
#include <cctype>

#include "core/logging.hpp"
#include "core/url_parts.hpp"
#include "shell/asset_origin.hpp"

namespace morvik::startup {

namespace {

// Exactly the app's own origin, "morvik://localhost" without user or port, and "about:" pages.
// Any "http(s)://localhost:{port}" is some other program on this machine, and another host under
// the app's scheme is no page of the app's.
bool is_app_address(const std::string& address) {
    const auto scheme = url_scheme(address);
    if (scheme == "about") return true;
    if (scheme != shell::asset_scheme) return false;
    // Scheme and host compare in any letter case, as the web view does.
    const std::size_t authority_end = address.find_first_of("/?#", scheme.size() + 3);
    std::string origin = address.substr(0, authority_end);
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return shell::is_app_origin(origin + address.substr(std::min(authority_end, address.size())));
}

}  // namespace

bool refuse_navigation(const std::string& address) {
    if (is_app_address(address)) return true;
    log_warn("morvik_lib", "Refused a navigation away from the app: {}", address);
    return false;
}

bool refuse_new_window(const std::string& address) {
    log_warn("morvik_lib", "Refused a new window: {}", address);
    return false;
}

}  // namespace morvik::startup
