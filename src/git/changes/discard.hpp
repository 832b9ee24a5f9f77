// Discarding changes: every change of paths (or of the whole work tree), or only the unstaged
// ones. The uncommitted work is kept under "refs/morvik/wip/" first, so nothing is lost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

// "Discarded the changes to {files}." or "Nothing to discard."; no paths means every changed
// path. Errors: the open texts, "a bare repository has no working tree", "another operation
// (merge, rebase, …) is in progress", keep_uncommitted_work's, "could not delete {path}: {cause}",
// libgit2's text, "could not set aside {path}: {cause}". A failure after something was changed
// keeps the kept work and names it. A link that replaced a tracked file or folder is replaced
// itself (never written through), and an untracked link is deleted as a link.
Result<equiv::Outcome> discard_paths(const std::string& path,
                                     const std::optional<std::vector<std::string>>& paths);

// "Discarded the unstaged changes to {files}; what is staged stays." or "Nothing unstaged to
// discard."; errors as discard_paths'.
Result<equiv::Outcome> discard_unstaged_paths(const std::string& path,
                                              const std::optional<std::vector<std::string>>& paths);

}  // namespace morvik::git
