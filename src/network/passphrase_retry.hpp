// A wrong passphrase for an encrypted key: libssh2 cannot read the key, and libgit2 ends the
// connection attempt without asking for credentials again. The network call is made again, with
// a fresh callback set and the passphrase asked anew, until one works or three were wrong.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "git/base/git_error.hpp"
#include "network/remote_access.hpp"
#include "network/remote_callbacks.hpp"

namespace morvik::network {

struct NetworkCall {
    std::optional<git::GitError> failure;        // none when the call succeeded
    std::unique_ptr<RemoteCallbacks> callbacks;  // the last attempt's set
};

// Runs `call` (one libgit2 call given the attempt's callback set; it answers libgit2's code).
// After each attempt the host-key events go to the working copy, so that a key trusted in one
// attempt is not asked about again. After the third wrong passphrase the failure is our own
// text, "wrong passphrase for '{key}' (asked 3 times)", with no libgit2 class.
NetworkCall call_with_passphrase_retries(RemoteAccess& access,
                                         const std::function<int(RemoteCallbacks&)>& call);

}  // namespace morvik::network
