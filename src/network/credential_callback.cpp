// Handing libgit2 the SSH key file or agent, asking a key's passphrase when it needs one.
#include "network/credential_callback.hpp"

#include <fmt/format.h>

#include <string>

#include "core/panic_hook.hpp"
#include "git/base/git_error.hpp"
#include "network/callback_error.hpp"
#include "network/ssh_key_file.hpp"

namespace morvik::network {

CredentialSettings credential_settings(const std::optional<std::string>& key_path, bool use_agent) {
    return {key_path ? std::optional<std::filesystem::path>{*key_path} : std::nullopt, use_agent};
}

namespace {

// Runs one of libgit2's credential constructors.
template <class Make>
Result<git::Credential> made(Make make) {
    git_credential* raw = nullptr;
    if (int rc = make(&raw); rc < 0) return fail(git::take_git_error(rc).text());
    return git::Credential{raw};
}

Result<git::Credential> key_file_credential(const std::string& user, const std::filesystem::path& key,
                                            const std::string& passphrase) {
    return made([&](git_credential** out) {
        return git_credential_ssh_key_new(out, user.c_str(), nullptr, key.c_str(), passphrase.c_str());
    });
}

// An HTTP server that wants a user name and password: neither the agent nor a key file answers it.
bool only_password_wanted(unsigned int allowed_types) {
    return (allowed_types & GIT_CREDENTIAL_USERPASS_PLAINTEXT) != 0 &&
           (allowed_types & (GIT_CREDENTIAL_SSH_KEY | GIT_CREDENTIAL_SSH_CUSTOM)) == 0;
}

bool only_user_name_wanted(unsigned int allowed_types) {
    return (allowed_types & GIT_CREDENTIAL_USERNAME) != 0 && (allowed_types & GIT_CREDENTIAL_SSH_KEY) == 0;
}

}  // namespace

Result<git::Credential> answer_credential(CredentialState& state, const char* username_from_url,
                                          unsigned int allowed_types) {
    const std::string user = username_from_url ? username_from_url : "git";
    if (only_password_wanted(allowed_types))
        return fail("the server asked for a password, which Morvik does not store");
    if (only_user_name_wanted(allowed_types))
        return made([&](git_credential** out) { return git_credential_username_new(out, user.c_str()); });
    if (state.settings.use_agent)
        return made(
            [&](git_credential** out) { return git_credential_ssh_key_from_agent(out, user.c_str()); });
    if (!state.settings.key_path) return fail("no SSH key configured for this fetch");

    const std::filesystem::path& key = *state.settings.key_path;
    state.offered_key = OfferedKey{key, user};
    // A key that needs no passphrase cannot be helped by one: it goes out as it is every time,
    // and the operation words the server's refusal (refused_key_failure).
    if (!is_encrypted_key_file(key)) return key_file_credential(user, key, "");
    auto passphrase = state.passphrases(key);
    if (!passphrase || passphrase->empty()) return fail("cancelled: no passphrase given");
    state.passphrase_sent = true;
    return key_file_credential(user, key, *passphrase);
}

git::GitError refused_key_failure(const CredentialState& state, git::GitError failure) {
    if (!state.offered_key || failure.klass != GIT_ERROR_SSH) return failure;
    // libssh2 asks for the methods again after the server said no to the key, and the server has
    // given up by then; either way the key was what it refused.
    const bool refused = failure.message.find("authentication methods") != std::string::npos ||
                         failure.message.find("Username/PublicKey combination invalid") != std::string::npos;
    if (!refused) return failure;
    return git::GitError{GIT_ERROR, GIT_ERROR_NONE,
                         fmt::format("the server refused the key {} for {}", state.offered_key->path.string(),
                                     state.offered_key->user)};
}

int credential_callback(CredentialState& state, git_credential** out, const char* username_from_url,
                        unsigned int allowed_types) {
    Result<git::Credential> credential = fail("");
    if (auto guarded =
            run_guarded([&] { credential = answer_credential(state, username_from_url, allowed_types); });
        !guarded)
        return callback_error(guarded.error());
    if (!credential) return callback_error(credential.error());
    *out = credential->release();
    return 0;
}

}  // namespace morvik::network
