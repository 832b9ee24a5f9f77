// Committing the index on HEAD, a merge commit when a merge is in progress.
#pragma once

#include <string>

#include "core/result.hpp"

namespace morvik::git {

// The new commit's id (40 hex digits). Errors: "the commit summary must not be empty", "no
// commit identity: set a name and email on the profile", the open texts, "a bare repository has
// no working tree", "another operation (merge, rebase, …) is in progress", "resolve the
// conflicts first", "nothing staged to commit", "invalid commit identity: {cause}", libgit2's text.
Result<std::string> commit(const std::string& path, const std::string& summary,
                           const std::string& description, const std::string& author_name,
                           const std::string& author_email);

// git -c user.name={name} -c user.email={email} commit -m {summary} [-m {description}], trimmed.
std::string commit_commands(const std::string& summary, const std::string& description,
                            const std::string& author_name, const std::string& author_email);

}  // namespace morvik::git
