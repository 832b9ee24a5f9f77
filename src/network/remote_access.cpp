// The settings a job's network operations take, and their LFS SSH context.
#include "network/remote_access.hpp"

#include "equiv/ssh_command_prefix.hpp"

namespace morvik::network {

std::string network_prefix(const CredentialSettings& settings) {
    return equiv::ssh_command_prefix(
        settings.key_path ? std::optional<std::string>{settings.key_path->string()} : std::nullopt,
        settings.use_agent);
}

lfs::LfsSshContext lfs_ssh_context(const RemoteAccess& access) {
    return lfs::LfsSshContext{&access.working_copy, access.passphrases, access.asker,
                              access.settings.key_path, access.settings.use_agent};
}

}  // namespace morvik::network
