// Writing a commit's files into the work folder without ever overwriting the user's changes.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// Checks the tree of `target` (a commit or a tree) out into the work folder and index with
// libgit2's safe strategy; HEAD and branches are not touched. `operation` names the caller in the
// refusal ("the checkout", "the merge", …). Errors: "your local changes would be overwritten by
// {operation}: {paths} — commit them first" (sorted, without repeats, joined by ", "), libgit2's
// message when it names no path. An untracked link at a folder the tree fills is in the way, as
// git names it: libgit2 would write into what it points to.
Status checkout_tree_safely(git_repository* repo, const git_object* target, const std::string& operation);

// The refusal of a safe checkout by the paths in its way: "your local changes would be overwritten
// by {operation}: {paths} — commit them first", the paths sorted, without repeats, joined by ", ".
std::string overwritten_text(const std::string& operation, std::vector<std::string> blocking);

// The first check of checkout_tree_safely alone, for a checkout libgit2 runs itself (a merge left
// with conflicts): the links not tracked as links at folders the target fills, named in the same
// refusal.
Status refuse_links_in_the_way(git_repository* repo, const git_object* target, const std::string& operation);

}  // namespace morvik::git
