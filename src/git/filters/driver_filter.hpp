// The filter drivers of gitattributes ("filter=<driver>", Git LFS aside) as a libgit2 filter, so
// that staging, status, checkout, reset, stashes and picks all run them as git does: the clean or
// smudge command, or the long-running process; a failed command leaves the content as it is
// unless the driver is required.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "git/filters/filter_driver.hpp"

namespace morvik::git {

// Registers the filter with libgit2; called once, right after libgit2's initialisation.
void register_driver_filter();

// The content after the driver, for the path (relative to the work folder). Error, for a
// required driver whose command fails or that has none: "{path}: clean filter '{name}' failed"
// or "{path}: smudge filter '{name}' failed".
Result<std::string> filter_with_driver(git_repository* repo, const FilterDriver& driver,
                                       FilterDirection direction, const std::string& path,
                                       std::string_view input);

// The content as the path's filter driver writes it into the work tree, as checking the path out
// would; as it is when no driver applies. Error: a required driver's failure (above).
Result<std::string> smudged_by_driver(git_repository* repo, const std::string& path,
                                      std::string_view content);

// For a checkout's notification of a file it will write: a required driver's smudge is run now,
// before anything is written, and its output held for the write in the open filter session.
// Answers 0, or -1 with libgit2's error set to the failure's text.
int prepare_required_smudge(git_repository* repo, const char* path, const git_diff_file* target);

// The same for the files at `paths` in `source` (none: the index), for a writer that changes
// something else (the index, a stash) before its checkout; call it with a session open that
// lasts to the checkout. Error: the failure's text.
Status prepare_required_smudges(git_repository* repo, const git_tree* source,
                                const std::vector<std::string>& paths);

}  // namespace morvik::git
