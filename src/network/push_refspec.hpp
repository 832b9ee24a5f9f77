// One refspec pushed to a named remote with the job's callbacks and the server's status of the
// reference collected.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/base/git_error.hpp"
#include "network/remote_access.hpp"

namespace morvik::network {

// What one address of the remote made of the push.
struct AddressPush {
    std::string url;
    std::optional<git::GitError> failure;  // libgit2's
    std::optional<std::string> status;     // the server's refusal of the reference
    bool not_advertised = false;           // the reference required was not there: nothing was sent
    bool took() const { return !failure && !status && !not_advertised; }
};

// A push to every address of the remote. When one address took it, the push counts as done (git
// then moves the remote-tracking branch) and `refused` holds the addresses that did not; when
// none did, the first failure, the last refusal, and whether every address lacked the reference.
struct PushResult {
    std::optional<git::GitError> failure;
    std::optional<std::string> status;
    bool not_advertised = false;
    std::vector<AddressPush> refused;
};

// " {url} didn't take it: {why}." for each address in `refused`, to end the message of a push
// that one address took.
std::string refused_addresses_note(const PushResult& pushed);

// libgit2's default push options besides the callbacks; nothing changes here (no remote-tracking
// branch moves). With `required` (a full reference name), the push goes out on the same connection
// only when the remote advertises that reference. The host keys decided go to the working copy
// whatever the push answered. The receive hooks of a repository on this machine tell their output
// to the thread's progress slot as git shows it ("remote: …"). Errors: "no remote named {remote}",
// and what a repository on this machine answered (LocalReceive::admit's).
Result<PushResult> push_refspec(git_repository* repo, const std::string& remote, const std::string& refspec,
                                RemoteAccess& access,
                                const std::optional<std::string>& required = std::nullopt);

}  // namespace morvik::network
