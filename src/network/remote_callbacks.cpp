// libgit2's callbacks of one network operation, each passing on to its own handler.
#include "network/remote_callbacks.hpp"

#include "core/waiting_calls.hpp"
#include "sshtrust/remote_ssh_host.hpp"

namespace morvik::network {
namespace {

// The host-key checks work on this copy, and the job's own list changes only in
// record_host_keys_into. A field that is not copied here starts at its default for the checks, so
// one they need must be added.
sshtrust::KnownHosts copy_without_pending(const sshtrust::KnownHosts& working_copy) {
    sshtrust::KnownHosts copy;
    copy.hosts = working_copy.hosts;
    copy.confirm_over_https = working_copy.confirm_over_https;
    return copy;
}

// libgit2 hands every callback of the set the same payload: the RemoteCallbacks.
int on_credential(git_credential** out, const char*, const char* username_from_url,
                  unsigned int allowed_types, void* payload) {
    return credential_callback(static_cast<RemoteCallbacks*>(payload)->credential_state(), out,
                               username_from_url, allowed_types);
}

int on_certificate(git_cert* cert, int, const char* host, void* payload) {
    return certificate_callback(static_cast<RemoteCallbacks*>(payload)->certificate_state(), cert, host);
}

// The transfer ends when the program stops: receiving, and resolving the deltas after it, is work
// of its own that no interrupted system call would end.
int on_transfer_progress(const git_indexer_progress* stats, void* payload) {
    // A negative return makes libgit2 abandon the transfer, and GIT_EUSER marks that as the
    // callback's doing.
    if (is_stopping()) return GIT_EUSER;
    auto& progress = static_cast<RemoteCallbacks*>(payload)->transfer_progress();
    if (!progress) return 0;
    // Not every call yields a text; without one the sink is left alone. The state is handed over
    // along with the counts.
    if (auto text = transfer_progress_text(*progress, stats->received_objects, stats->total_objects))
        progress->sink(*text);
    return 0;
}

// The server's message itself is dropped. The callback is set so that a stop is also noticed while
// the server is still sending messages and no objects have arrived.
int on_sideband_progress(const char*, int, void*) {
    return is_stopping() ? GIT_EUSER : 0;
}

// The same stop check for the sending side of a push; the counts are not used.
int on_push_transfer_progress(unsigned int, unsigned int, size_t, void*) {
    return is_stopping() ? GIT_EUSER : 0;
}

// Returns 0 even for a rejected reference, because any other value would make the push call itself
// fail. The caller finds the rejection in push_status.
int on_push_update_reference(const char*, const char* status, void* payload) {
    static_cast<RemoteCallbacks*>(payload)->note_push_status(status);
    return 0;
}

}  // namespace

RemoteCallbacks::RemoteCallbacks(CredentialSettings settings, const sshtrust::KnownHosts& working_copy,
                                 PassphraseProvider passphrases, sshtrust::JobQuestionAsker asker)
    : credential_{std::move(settings), std::move(passphrases)},
      certificate_{copy_without_pending(working_copy), std::move(asker), sshtrust::confirm_key_over_https,
                   std::nullopt} {}

git_remote_callbacks RemoteCallbacks::callbacks() {
    git_remote_callbacks raw = GIT_REMOTE_CALLBACKS_INIT;
    raw.credentials = on_credential;
    raw.certificate_check = on_certificate;
    raw.transfer_progress = on_transfer_progress;
    raw.sideband_progress = on_sideband_progress;
    raw.push_transfer_progress = on_push_transfer_progress;
    // The flag is read when the set is built, so collect_push_status has to be called before
    // callbacks(). The progress sink and the port are looked up through the payload and may still
    // be set afterwards.
    if (collects_push_status_) raw.push_update_reference = on_push_update_reference;
    // The handlers cast this pointer back, so the object must outlive each libgit2 call that uses
    // the set.
    raw.payload = this;
    return raw;
}

void RemoteCallbacks::reach(const std::string& url) {
    // The certificate callback passes on a host without a port, so the port is stored beforehand.
    // When none comes out of the address, SSH's standard 22 is used.
    certificate_.port = sshtrust::ssh_port_of_remote_url(url).value_or(22);
}

void RemoteCallbacks::report_transfer_progress(ProgressSink sink) {
    transfer_progress_ = TransferProgressState{std::move(sink), std::nullopt};
}

void RemoteCallbacks::collect_push_status() {
    collects_push_status_ = true;
}

void RemoteCallbacks::note_push_status(const char* status) {
    // A reference the server took has no status and leaves the text as it was.
    if (status) push_status_ = status;
}

git::GitError RemoteCallbacks::failure_of(int code) {
    // Call it before any other libgit2 call, which could replace the last error. The credential
    // state is passed along so that a refused key can be told from other failures.
    return refused_key_failure(credential_, git::take_git_error(code));
}

void RemoteCallbacks::record_host_keys_into(sshtrust::KnownHosts& working_copy) {
    // An empty slot means there are no events to record. Emptying it after recording keeps a
    // second call from appending the same events again.
    if (!certificate_.slot) return;
    sshtrust::record_host_key_events(working_copy, *certificate_.slot);
    certificate_.slot.reset();
}

std::unique_ptr<RemoteCallbacks> build_remote_callbacks(CredentialSettings settings,
                                                        const sshtrust::KnownHosts& working_copy,
                                                        PassphraseProvider passphrases,
                                                        sshtrust::JobQuestionAsker asker) {
    // Made on the heap so that its address, which libgit2 holds as the payload, stays the same
    // when the owning pointer is moved.
    return std::make_unique<RemoteCallbacks>(std::move(settings), working_copy, std::move(passphrases),
                                             std::move(asker));
}

}  // namespace morvik::network
