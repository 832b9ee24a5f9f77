// Pushing one branch or one tag to a remote, never forced, after making sure that what goes out
// is usable on the other side.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "network/remote_access.hpp"

namespace morvik::network {

struct BranchPush {
    std::string branch;  // the local branch, as given
    std::string remote;
    std::string remote_branch;  // checked and trimmed before use
    bool set_upstream = false;
    std::optional<std::string> expected;  // the full id the branch had when the push was approved
};

// The branch's commits to the remote branch; then the remote-tracking branch moves and, when
// asked, the upstream is set. Those two come after the remote took the push, so their failure is
// a note at the end of the message, never the push's failure. Errors: those of open_repo_at,
// "no such branch: {branch}", "{branch} moved since this push was approved. Nothing was pushed.",
// check_ref_name's, "no remote named {remote}", check_submodules_pushed's, "{remote} refused:
// {tracking} has commits {branch} doesn't — pull first. Nothing was pushed.", "{remote} refused
// {remote branch}: {status}. Nothing was pushed.", "push failed: {message}", libgit2's text.
Result<equiv::Outcome> push_branch_approved(const std::string& path, const BranchPush& push,
                                            RemoteAccess& access);

// The same without the check of an approval: the align plan's pushes.
Result<equiv::Outcome> push_branch(const std::string& path, const BranchPush& push, RemoteAccess& access);

struct TagPushed {
    equiv::Outcome outcome;
    std::string commit;  // the full id of the commit the tag names
};

// The tag to the remote. Errors: those of open_repo_at, "no such tag: {tag}", libgit2's text,
// check_submodules_pushed's, "no remote named {remote}", "{remote} refused tag {tag}: it has a
// tag of that name on another commit. Nothing was pushed.", "{remote} refused tag {tag}:
// {status}. Nothing was pushed.", "push failed: {message}".
Result<TagPushed> push_tag_checked(const std::string& path, const std::string& tag, const std::string& remote,
                                   RemoteAccess& access);

// push_tag_checked to the remote "origin": the align plan's tag pushes.
Result<TagPushed> push_align_tag(const std::string& path, const std::string& tag, RemoteAccess& access);

}  // namespace morvik::network
