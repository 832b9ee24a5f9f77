// The LFS checkout after an operation that writes files from the index or HEAD without HEAD
// moving (a discard, a stash): libgit2 writes LFS files as their pointer texts.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::commands {

// Runs lfs_follow_up on the folder, also after a failure (the operation may have rewritten some
// files already); its line joins a successful outcome.
Result<equiv::Outcome> with_lfs_follow_up(const std::string& path, Result<equiv::Outcome> done);

}  // namespace morvik::commands
