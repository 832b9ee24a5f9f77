// The paths of an index's conflict entries.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// One path per conflict, in the index's order: our side's, else theirs, else the ancestor's
// (invalid UTF-8 replaced). An entry the iterator fails on, or one without sides, is skipped.
std::vector<std::string> collect_conflict_paths(git_index* index);

// The same paths, where any failure of the walk is the answer. Error: libgit2's text.
Result<std::vector<std::string>> read_conflict_paths(git_index* index);

// collect_conflict_paths sorted by bytes, each path once: what the refusals of a conflicting merge,
// pick or revert name.
std::vector<std::string> sorted_conflict_paths(git_index* index);

// The paths joined by ", ", the separator the window splits these refusals at.
std::string join_paths(const std::vector<std::string>& paths);

}  // namespace morvik::git
