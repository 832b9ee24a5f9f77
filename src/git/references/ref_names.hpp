// The checks branches and tags share: a reference name from the user, and a revision text.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

enum class RefKind { Branch, Tag };

// The name trimmed of white space. Errors: "a {kind} name must not be empty", "not a valid {kind}
// name: {name}" (a leading "-", "@" alone, or what libgit2 refuses under refs/heads/ or refs/tags/).
Result<std::string> check_ref_name(RefKind kind, const std::string& name);

// The commit the trimmed text names (branches, tags, ids and their abbreviations, HEAD~2).
// Error: "no such commit".
Result<Commit> resolve_revision(git_repository* repo, const std::string& revision);

// The commit the text names exactly as given; none for any failure.
std::optional<Commit> commit_named(git_repository* repo, const std::string& text);

// The branch's short name; none when libgit2 cannot give it or it is not UTF-8.
std::optional<std::string> branch_name_of(Reference branch);

}  // namespace morvik::git
