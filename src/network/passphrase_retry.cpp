// Telling a wrong passphrase from other failures, and the retry it calls for.
#include "network/passphrase_retry.hpp"

#include <fmt/format.h>

#include <string_view>

#include "core/unicode_text.hpp"

namespace morvik::network {
namespace {

// libssh2's words when it cannot read a private key with the passphrase it was given.
bool is_wrong_passphrase(const CredentialState& credential, const git::GitError& failure) {
    // The passphrase flag comes from the same attempt as the failure, so an SSH error raised
    // before any passphrase was sent is not retried.
    return credential.passphrase_sent && failure.klass == GIT_ERROR_SSH &&
           failure.message.find("Wrong passphrase") != std::string::npos;
}

git::GitError wrong_passphrase(const CredentialSettings& settings) {
    git::GitError error;
    error.message = fmt::format("wrong passphrase for '{}' (asked {} times)",
                                replace_invalid_utf8(settings.key_path->native()), passphrase_attempts);
    return error;
}

}  // namespace

NetworkCall call_with_passphrase_retries(RemoteAccess& access,
                                         const std::function<int(RemoteCallbacks&)>& call) {
    NetworkCall result;
    // The loop has no condition of its own: it ends with the first outcome that isn't a wrong
    // passphrase, or when the attempts are used up.
    for (int attempt = 1;; ++attempt) {
        result.callbacks =
            build_remote_callbacks(access.settings, access.working_copy, access.passphrases, access.asker);
        const int rc = call(*result.callbacks);
        // The result outlives each attempt; without the reset, a success on the second attempt
        // would still carry the first one's failure.
        result.failure.reset();
        if (rc < 0) result.failure = result.callbacks->failure_of(rc);
        // Recorded before the outcome is tested, so the host keys are kept on success, on failure
        // and before a retry alike.
        result.callbacks->record_host_keys_into(access.working_copy);
        if (!result.failure || !is_wrong_passphrase(result.callbacks->credential_state(), *result.failure))
            return result;
        if (attempt == passphrase_attempts) {
            result.failure = wrong_passphrase(access.settings);
            return result;
        }
        // Forgotten so that the next attempt does not start from the passphrase just refused.
        forget_remembered_passphrase(access.passphrases);
    }
}

}  // namespace morvik::network
