// Committer times of commits read before, kept by repository and commit id: a commit's id fixes
// its content, so a time once read stays its time. Kept by repository too, so that a repository
// missing a commit another one holds still finds it missing.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>

#include "git/commit_graph.hpp"

namespace morvik::git {

// The commit's committer time: kept, else from the commit-graph when it holds the commit, else
// from the commit's header (then kept); none when the commit cannot be read. At most a million
// times are kept; past that the kept ones are let go.
std::optional<std::int64_t> kept_committer_time(git_repository* repo, git_odb* odb, const CommitGraph* graph,
                                                const git_oid& commit);

// The same without reading: the time when the graph holds the object or its time is kept, which
// also tells that the object is a commit; none otherwise. `kept_only` tells a time found only in
// the kept table: its object may have been deleted since (a prune), which the caller asks where it
// matters.
struct KnownTime {
    std::int64_t time = 0;
    bool kept_only = false;
};
std::optional<KnownTime> known_committer_time(git_repository* repo, const CommitGraph* graph,
                                              const git_oid& id);

// Forgets every kept time.
void forget_kept_commit_times();

}  // namespace morvik::git
