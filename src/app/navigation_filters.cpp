/*
 * Decides which addresses the web view may load and turns down every request for a new window,
 * logging a warning for each refusal. Despite their names, both filters answer true to let a
 * request through.
 */
#include "app/navigation_filters.hpp"

#include "core/logging.hpp"
#include "core/url_parts.hpp"
#include "shell/asset_origin.hpp"

namespace morvik::app {

namespace {

bool is_app_address(const std::string& address) {
    const auto scheme = url_scheme(address);
    if (scheme == shell::asset_scheme || scheme == "about") return true;
    // Web addresses pass on host alone; port and path are not looked at here.
    return (scheme == "http" || scheme == "https") && url_host(address) == shell::asset_host;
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

}  // namespace morvik::app
