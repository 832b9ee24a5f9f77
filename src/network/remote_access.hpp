// What a repository job's network operations reach a remote with: the SSH settings, the job's
// working copy of the known hosts, its passphrase source and its trust asker.
#pragma once

#include <string>

#include "lfs/ssh_sign_in.hpp"
#include "network/credential_callback.hpp"
#include "network/passphrase_provider.hpp"
#include "sshtrust/host_key_check.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::network {

struct RemoteAccess {
    CredentialSettings settings;
    sshtrust::KnownHosts& working_copy;  // the job's; receives the host-key events
    PassphraseProvider passphrases;
    sshtrust::JobQuestionAsker asker;
};

// The ssh_command_prefix of the settings, put before the equivalent line of a network command.
std::string network_prefix(const CredentialSettings& settings);

// What the Git LFS client's SSH sign-in takes of the job's access.
lfs::LfsSshContext lfs_ssh_context(const RemoteAccess& access);

}  // namespace morvik::network
