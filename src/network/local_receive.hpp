// A push to a bare repository on this machine taken through that repository's receive hooks, as
// git's receive-pack takes it: libgit2 would write the objects and move the reference without
// asking them, and the push would pass where git's is refused.
#pragma once

#include <git2.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/git_error.hpp"
#include "network/receive_hook.hpp"

namespace morvik::network {

class LocalReceive {
public:
    // The receive side of the URL when it names a bare repository on this machine that has one of
    // the hooks pre-receive, update, post-receive or post-update; none otherwise (libgit2's local
    // push then does all there is to do).
    static std::optional<LocalReceive> find(const std::string& url);

    // What git's sending side decides before the receiving side hears of the refspec
    // ("{source}:{destination}", full reference names, an empty source for a deletion): an update
    // that would lose the receiver's commits is rejected here, as libgit2 words it (its push checks
    // the same, but only after the hooks would have run), and no hook runs; true when there is
    // something to send, false when the receiver is at the new tip already (git runs no hook then).
    std::expected<bool, git::GitError> prepare(git_repository* local, const std::string& refspec);

    // After prepare: pre-receive with the objects put aside (quarantined), then, with the objects
    // given to the repository, the update hook; their output goes to `output` as git shows it
    // ("remote: …"). Answers the refusal as git words it ("pre-receive hook declined", "hook
    // declined"), or none. Errors: libgit2's text; "stopped while the {hook} hook ran" when the
    // program began to stop (the hook was ended and the objects put aside removed).
    Result<std::optional<std::string>> admit(git_repository* local, const HookOutput& output);

    // After the push moved the reference: post-receive and post-update.
    void announce(const HookOutput& output) const;

private:
    std::filesystem::path git_dir_;
    std::filesystem::path hooks_;
    std::string refname_;
    std::string old_id_;
    std::string new_id_;
};

}  // namespace morvik::network
