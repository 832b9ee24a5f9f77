// The certificate-check callback of every network operation: the host-key trust check for each
// SSH connection, its decisions collected where the operation finds them after libgit2 returns.
#pragma once

#include <git2.h>

#include <optional>
#include <vector>

#include "sshtrust/host_key_check.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::network {

// Nothing until a connection reached the check; then every host-key event of the operation so
// far, in order.
using HostKeyEventSlot = std::optional<std::vector<sshtrust::HostKeyEvent>>;

// One per libgit2 operation.
struct CertificateState {
    sshtrust::KnownHosts known_hosts;  // the job's hosts and switch, with its own pending list
    sshtrust::JobQuestionAsker asker;
    sshtrust::HostKeyConfirmer confirmer = sshtrust::confirm_key_over_https;
    HostKeyEventSlot slot;
    int port = 22;  // of the address the operation reaches; hosts on another port are "[host]:port"
};

// The body of libgit2's certificate-check callback: 0 to accept, GIT_PASSTHROUGH for a
// certificate that is not an SSH host key (libgit2 decides), GIT_ERROR with the text "host key
// has no usable fingerprint" or the trust check's refusal.
int certificate_callback(CertificateState& state, git_cert* cert, const char* host);

}  // namespace morvik::network
