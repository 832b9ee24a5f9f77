// Checking a commit or tree out into the index and the work tree without overwriting anything the
// user changed.
#pragma once

#include <git2.h>

#include <string>

#include "core/result.hpp"

namespace morvik::git {

// libgit2's safe checkout of the object (a commit or a tree); HEAD is left alone. Nothing is
// checked out on failure. Errors: "your local changes would be overwritten by {operation}:
// {paths} — commit them first" (the paths in byte order, once each), else libgit2's message.
Status checkout_tree_safely(git_repository* repo, const git_object* object, const std::string& operation);

}  // namespace morvik::git
