// A push to a repository on this machine taken as git's receive-pack takes it: through its receive
// hooks and its "receive.deny…" settings, which libgit2's local push never asks, and into a
// repository with a work tree, which libgit2 cannot push to at all.
#pragma once

#include <git2.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/git_error.hpp"
#include "network/receive_hook.hpp"
#include "network/receive_rules.hpp"

namespace morvik::network {

class LocalReceive {
public:
    // The receive side of the URL when it names a repository on this machine; none otherwise.
    static std::optional<LocalReceive> find(const std::string& url);

    // What git's sending side decides before the receiving side hears of the refspec
    // ("{source}:{destination}", full reference names, an empty source for a deletion): an update
    // that would lose the receiver's commits is rejected here, as libgit2 words it (its push checks
    // the same, but only after the hooks would have run), and no hook runs; true when there is
    // something to send, false when the receiver is at the new tip already (git runs no hook then).
    std::expected<bool, git::GitError> prepare(git_repository* local, const std::string& refspec);

    // Whether the receiver hides the reference from pushes: it shows it to none, and lets no push
    // change it.
    bool hides(const std::string& refname) const { return rules_.hidden.hides(refname); }

    // After prepare: a hidden reference refused first, pre-receive with the objects put aside
    // (quarantined), the receive settings
    // (receive_rules.hpp), then, with the objects given to the repository, the update hook; their
    // output goes to `output` as git shows it ("remote: …"). A bare repository without hooks is only
    // judged by its settings: libgit2's push sends the objects. Answers the refusal as git words it
    // ("pre-receive hook declined", "hook declined", "branch is currently checked out", …), or none.
    // Errors: libgit2's text; "stopped while the {hook} hook ran" when the program began to stop
    // (the hook was ended and the objects put aside removed).
    Result<std::optional<std::string>> admit(git_repository* local, const HookOutput& output);

    // Whether the reference is moved here after admit (a repository with a work tree, which
    // libgit2 does not push to) rather than by libgit2's push.
    bool moves_reference() const { return !bare_; }
    // Moves (or deletes) the reference from the id prepare read to the new one, with the reflog
    // message "push"; a reference that moved meanwhile is not overwritten. Errors: libgit2's.
    std::optional<git::GitError> move_reference() const;

    // After the push moved the reference: post-receive and post-update.
    void announce(const HookOutput& output) const;

private:
    // The receive settings' verdict on the update, their lines told to `output`.
    std::optional<std::string> judge(git_repository* local, const HookOutput& output) const;

    std::filesystem::path git_dir_;
    std::filesystem::path hooks_;
    bool bare_ = true;
    bool has_hooks_ = false;
    ReceiveRules rules_;
    std::string refname_;
    std::string old_id_;
    std::string new_id_;
};

}  // namespace morvik::network
