// The application's own origin: the shell serves the embedded front end under the scheme
// "morvik" on the host "localhost" (morvik://localhost/index.html).
#pragma once

#include <string>
#include <string_view>

namespace morvik::shell {

inline constexpr std::string_view asset_scheme = "morvik";
inline constexpr std::string_view asset_host = "localhost";

// The address of a page of the front end ("index.html" -> "morvik://localhost/index.html").
std::string app_address(std::string_view page);

// Whether the address belongs to the application's own origin.
bool is_app_origin(std::string_view address);

}  // namespace morvik::shell
