// The callback set of one network operation (fetch, listing a remote, push, clone): credentials
// and the host-key check, built from the job's SSH settings, its working copy of the known hosts
// and its question channel. Every job kind sets libgit2's remote callbacks here.
#pragma once

#include <git2.h>

#include <memory>

#include "network/certificate_callback.hpp"
#include "network/credential_callback.hpp"
#include "network/passphrase_provider.hpp"
#include "network/transfer_progress.hpp"

namespace morvik::network {

// Owns the callbacks' states, so it stays where it was made while libgit2 holds pointers into
// it; made fresh for each operation and dropped with it.
class RemoteCallbacks {
public:
    RemoteCallbacks(CredentialSettings settings, const sshtrust::KnownHosts& working_copy,
                    PassphraseProvider passphrases, sshtrust::JobQuestionAsker asker);
    RemoteCallbacks(const RemoteCallbacks&) = delete;
    RemoteCallbacks& operator=(const RemoteCallbacks&) = delete;

    // libgit2's callback set pointing at the states.
    git_remote_callbacks callbacks();

    // The address the operation reaches, for the port its host keys are kept under.
    void reach(const std::string& url);
    // A clone's: transfer progress texts go to the sink (transfer_progress_text).
    void report_transfer_progress(ProgressSink sink);
    // A push's: the status text a server gave for each rejected reference update is kept; the
    // last one wins.
    void collect_push_status();
    const std::optional<std::string>& push_status() const { return push_status_; }

    // After libgit2 returned, whether it succeeded or not: the events the host-key checks
    // produced go to the job's working copy (applied and appended to its pending list). The slot
    // is left empty.
    void record_host_keys_into(sshtrust::KnownHosts& working_copy);

    // libgit2's last error after a failed call (take_git_error), a refused key in our words.
    git::GitError failure_of(int code);

    CredentialState& credential_state() { return credential_; }
    CertificateState& certificate_state() { return certificate_; }
    std::optional<TransferProgressState>& transfer_progress() { return transfer_progress_; }
    void note_push_status(const char* status);

private:
    CredentialState credential_;
    CertificateState certificate_;
    std::optional<TransferProgressState> transfer_progress_;
    bool collects_push_status_ = false;
    std::optional<std::string> push_status_;
};

// The set for one operation. The passphrase source decides how often a passphrase is asked:
// an asking provider (fetch, listing a remote) asks on every credential request; a keeping one
// (push, pull, clone) once.
std::unique_ptr<RemoteCallbacks> build_remote_callbacks(CredentialSettings settings,
                                                        const sshtrust::KnownHosts& working_copy,
                                                        PassphraseProvider passphrases,
                                                        sshtrust::JobQuestionAsker asker);

}  // namespace morvik::network
