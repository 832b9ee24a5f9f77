// A branch's configuration section ("branch.{name}.*") renamed with the branch or removed with it,
// found by a plain walk of the entries: libgit2 1.5.1's section rename (under git_branch_delete
// and git_branch_move) finds them with a regular expression that leaks its match data for every
// entry it does not match.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

// Moves every "branch.{from}.{key}" to "branch.{to}.{key}", or deletes it when `to` is none, as
// libgit2's section rename does: each value set under the new name, then the old one deleted.
// Error: libgit2's message.
Status rename_branch_section(git_repository* repo, const std::string& from,
                             const std::optional<std::string>& to);

}  // namespace morvik::git
