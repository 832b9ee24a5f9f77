// Secrets kept out of the activity log: SSH key paths and passwords in URLs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvik::library {

// The text with the key path of every SSH command prefix replaced by "[redacted]", then every
// non-empty secret of the list, in order, replaced by "[redacted]" wherever it occurs, and last
// the password of every URL ("scheme://user:password@host") replaced by "***".
std::string redact_secrets(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace morvik::library
