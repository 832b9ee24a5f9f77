// One refspec pushed to a named remote with the job's callbacks and the server's status of the
// reference collected.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/git_error.hpp"
#include "network/remote_access.hpp"

namespace morvik::network {

struct PushResult {
    std::optional<git::GitError> failure;  // libgit2's
    std::optional<std::string> status;     // the server's refusal of the reference, the last one
    bool not_advertised = false;           // the reference required was not there: nothing was sent
};

// libgit2's default push options besides the callbacks; nothing changes here (no remote-tracking
// branch moves). With `required` (a full reference name), the push goes out on the same connection
// only when the remote advertises that reference. The host keys decided go to the working copy
// whatever the push answered. Error: "no remote named {remote}".
Result<PushResult> push_refspec(git_repository* repo, const std::string& remote, const std::string& refspec,
                                RemoteAccess& access,
                                const std::optional<std::string>& required = std::nullopt);

}  // namespace morvik::network
