// The log's start points cached between calls: while the files the references are read from
// (packed-refs, the loose references of the repository and its worktree, the pack folder and the
// alternates) stand as they did, a later page takes them as they were instead of reading and
// peeling every reference again. Bounded: the most recently used repositories only.
#pragma once

#include <git2.h>

#include <memory>

#include "core/result.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/history/log_history.hpp"

namespace morvik::git {

// The start points of `repo`: the cached ones when their files are unchanged, else read afresh
// (and cached when their files had settled and no reference named a missing object). Error:
// log_start_points'.
Result<std::shared_ptr<const LogStartPoints>> cached_log_start_points(git_repository* repo,
                                                                      const CommitGraph* graph = nullptr);

// Forgets every cached set of start points.
void forget_cached_start_points();

}  // namespace morvik::git
