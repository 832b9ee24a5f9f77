#include "jobs/remote_access.hpp"

#include "equiv/ssh_command_prefix.hpp"

namespace morvik::jobs {

std::string network_prefix(const CredentialSettings& settings) {
    return equiv::ssh_command_prefix(
        settings.key_path ? std::optional<std::string>{settings.key_path->string()} : std::nullopt,
        settings.use_agent);
}

// TODO(#30): the job's known hosts, passphrase provider and asker, once SSH sign-in is built.
lfs::LfsSshContext lfs_ssh_context(const RemoteAccess& access) {
    return lfs::LfsSshContext{access.settings.key_path.value_or(std::filesystem::path{}),
                              access.settings.use_agent};
}

}  // namespace morvik::jobs
