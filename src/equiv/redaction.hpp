// Redaction of SSH key paths in texts that leave this machine's window (agents, fleet peers, activity log).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace morvik::equiv {

// Every "GIT_SSH_COMMAND=..." prefix's key path, up to " -o IdentitiesOnly=yes", becomes "[redacted]".
// A prefix without a following " -o IdentitiesOnly=yes" is left as it is.
std::string redact_key_path(std::string_view text);

// redact_key_path on every string inside the value that holds "GIT_SSH_COMMAND=", at any depth;
// object keys, numbers, booleans and null stay.
void redact_json_strings(nlohmann::json& value);
void redact_json_strings(nlohmann::ordered_json& value);

}  // namespace morvik::equiv
