// Moving a local branch forward to its fetched remote-tracking branch, when and only when that is
// a fast-forward; the rule both pulls share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

struct FastForward {
    std::uint64_t count = 0;  // commits the branch gained
    std::string command;      // the equivalent git command line of the move
};

// None when the branch is up to date (it has everything the tracking branch has). A branch
// checked out in a worktree moves with that worktree's files; one checked out nowhere moves by
// reference alone. Errors: "no such branch: {branch}", "{tracking} isn't on the server any more.
// Fetched; nothing else changed.", "{branch} and {tracking} have diverged ({here} here, {there}
// there): that needs a merge, which isn't built yet. Fetched; nothing else changed.", "could not
// open {worktree}: {message}", "a bare repository has no working tree", "another operation
// (merge, rebase, …) is in progress", require_no_lock_files's (the worktree's index and HEAD, the
// branch's reference: checked before the first change), the checkout's refusal for "the pull",
// libgit2's text.
Result<std::optional<FastForward>> fast_forward_branch(const std::string& path, const std::string& branch,
                                                       const std::string& tracking);

}  // namespace morvik::git
