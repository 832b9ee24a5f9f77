// The history a log page walks: its start points (every local branch, remote branch and tag,
// with their labels) and the commits they reach in walk order, cached between calls.
#pragma once

#include <git2.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/graph_lanes.hpp"
#include "git/history/history_order.hpp"
#include "git/references/ref_label.hpp"

namespace morvik::git {

using LabelMap = std::unordered_map<git_oid, std::vector<RefLabel>, OidHash, OidEqual>;

struct LogStartPoints {
    std::vector<git_oid> pushes;  // in the reference iterator's order, one per reference
    LabelMap labels;
    bool objects_missing = false;  // a reference names an object not (yet) in the repository
};

// The start points: non-symbolic references of the three namespaces with a valid UTF-8 name that
// peel to a commit. HEAD is none: a detached commit on no branch or tag is not in the log.
// Error: libgit2's text.
// `graph`: the repository's commit-graph when the caller opened it, which spares reading the
// commits it holds.
Result<LogStartPoints> log_start_points(git_repository* repo, const CommitGraph* graph = nullptr);

// The commits the start points reach, in the order of libgit2's TOPOLOGICAL|TIME walk, sorted
// once and then cached until the start points, the commit-graph files or the shallow list change;
// the sort after such a change takes the commits it already knows from the order it replaces.
// Errors: those of sort_history.
Result<std::shared_ptr<const HistoryOrder>> sorted_history(git_repository* repo,
                                                           const std::vector<git_oid>& pushes);

}  // namespace morvik::git
