/*
 * Turns the SSH settings into the prefix for equivalent command lines, passing no key when none is
 * set.
 */
#include "jobs/remote_access.hpp"

#include "equiv/ssh_command_prefix.hpp"

namespace morvik::jobs {

std::string network_prefix(const CredentialSettings& settings) {
    return equiv::ssh_command_prefix(
        settings.key_path ? std::optional<std::string>{settings.key_path->string()} : std::nullopt,
        settings.use_agent);
}

}  // namespace morvik::jobs
