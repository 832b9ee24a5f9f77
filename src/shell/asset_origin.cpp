// The application's own origin and the addresses of its pages.
#include "shell/asset_origin.hpp"

#include <fmt/format.h>

namespace morvik::shell {

std::string app_address(std::string_view page) {
    if (page.starts_with('/')) page.remove_prefix(1);
    return fmt::format("{}://{}/{}", asset_scheme, asset_host, page);
}

bool is_app_origin(std::string_view address) {
    const std::string origin = fmt::format("{}://{}", asset_scheme, asset_host);
    if (!address.starts_with(origin)) return false;
    const auto rest = address.substr(origin.size());
    // "morvik://localhost.evil/" or "morvik://localhost:1/" is another origin.
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

}  // namespace morvik::shell
