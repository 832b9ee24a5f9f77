// The environment prefix that names the SSH key of a network command line.
#pragma once

#include <optional>
#include <string>

namespace morvik::equiv {

// "" when the SSH agent is used or no key file is set; otherwise
// "GIT_SSH_COMMAND={quoted 'ssh -i {quoted key path} -o IdentitiesOnly=yes'} ", ending in one blank.
// Backslashes in the key path become forward slashes; invalid UTF-8 becomes U+FFFD.
std::string ssh_command_prefix(const std::optional<std::string>& key_path, bool use_agent);

}  // namespace morvik::equiv
