// Merging a branch or commit into a local branch, and cancelling a merge left in progress.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

struct MergeRequest {
    std::optional<std::string> target;  // the local branch merged into; none is HEAD's branch
    std::string source;                 // any revision
    std::string author_name;
    std::string author_email;
    bool start_conflicts = false;  // a conflicting merge into HEAD's branch is left in the work tree
    bool no_ff = false;            // a merge commit even when a fast-forward is possible
};

// Already up to date, a fast-forward, a merge commit, or (with start_conflicts, into HEAD's
// branch) a merge left in progress. A branch HEAD does not name is merged in the object database
// only. Errors: prepare_merge's, "{target} has uncommitted changes ({paths}): commit or discard
// them first", "no commit identity: set a name and email on the profile", "invalid commit identity:
// {cause}", the two conflict refusals, checkout_tree_safely's, "could not write MERGE_MSG: {cause}",
// libgit2's message.
Result<equiv::Outcome> merge(const std::string& path, const MergeRequest& request);

// Throws a merge in progress away with everything changed since HEAD; links in the way are
// replaced, never written through. Errors: the open texts, "a bare repository has no working
// tree", "no merge is in progress", "could not set aside {path}: {cause}", libgit2's message.
Result<equiv::Outcome> cancel_merge(const std::string& path);

}  // namespace morvik::git
