// What a repository job's network operations reach a remote with: the SSH settings, the job's
// working copy of the known hosts, its passphrase source and its trust asker.
#pragma once

#include <string>

#include "jobs/credential_callback.hpp"
#include "jobs/passphrase_provider.hpp"
#include "sshtrust/host_key_check.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::jobs {

struct RemoteAccess {
    CredentialSettings settings;
    sshtrust::KnownHosts& working_copy;  // the job's; receives the host-key events
    PassphraseProvider passphrases;
    sshtrust::JobQuestionAsker asker;
};

// The ssh_command_prefix of the settings, put before the equivalent line of a network command.
std::string network_prefix(const CredentialSettings& settings);

}  // namespace morvik::jobs
