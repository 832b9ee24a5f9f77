// The content security policy sent with every page the shell serves.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace morvik::shell {

// The page's policy: the configured one with the embedded scripts' hashes, then the page's own
// inline-script hashes, appended to its script-src directive (a script-src is added when the
// configured policy has none). The other directives stay as configured.
std::string page_policy(std::string_view configured, std::span<const std::string_view> script_hashes,
                        std::span<const std::string_view> page_hashes);

}  // namespace morvik::shell
