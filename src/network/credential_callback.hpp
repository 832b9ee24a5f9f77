// The credential callback of every network operation: the repository's SSH key file or the SSH
// agent as a libgit2 credential, with the key's passphrase from the operation's source.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "network/passphrase_provider.hpp"

namespace morvik::network {

// An operation's SSH settings, resolved already from the repository, its project and profile.
struct CredentialSettings {
    std::optional<std::filesystem::path> key_path;
    bool use_agent = false;
};

// The settings of a job's key path text and agent switch, as the start command passed them.
CredentialSettings credential_settings(const std::optional<std::string>& key_path, bool use_agent);

// The key file last offered to the server, and for whom.
struct OfferedKey {
    std::filesystem::path path;
    std::string user;
};

// One per libgit2 operation; its calls come one after another on the job's thread.
struct CredentialState {
    CredentialSettings settings;
    PassphraseProvider passphrases;
    bool passphrase_sent = false;  // a key file went out with a passphrase the user gave
    std::optional<OfferedKey> offered_key = std::nullopt;
};

// libgit2's failure of an operation whose callback offered a key file, in the user's words when
// the server refused that key: "the server refused the key {path} for {user}" (libssh2's text
// is "Failed to retrieve list of SSH authentication methods", or the like). Any other failure
// as it is.
git::GitError refused_key_failure(const CredentialState& state, git::GitError failure);

// What one call of the callback answers. The user name is the URL's, else "git". A request for
// the user name alone (a URL without one) gets it; the agent when the settings say so; else the
// key file. An encrypted key goes out with a passphrase from the source on every call, the first
// included (libgit2 never asks again after libssh2 failed to read it); any other key with an
// empty passphrase, never a missing one (libssh2 would hand that to OpenSSL, which may prompt on
// a terminal). An empty answer for an encrypted key is a cancel: no such key opens without one.
// A request for a password alone (an HTTP server) gets none. Errors: "the server asked for a
// password, which Morvik does not store", "no SSH key configured for this fetch", "cancelled: no
// passphrase given".
Result<git::Credential> answer_credential(CredentialState& state, const char* username_from_url,
                                          unsigned int allowed_types);

// The body of libgit2's credential callback: answer_credential into out (0), or its error handed
// to libgit2 as its text alone (GIT_ERROR), which ends the connection attempt.
int credential_callback(CredentialState& state, git_credential** out, const char* username_from_url,
                        unsigned int allowed_types);

}  // namespace morvik::network
