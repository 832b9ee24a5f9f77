// Committer times of commits read before, cached by repository and commit id: a commit's id fixes
// its content, so a time once read stays its time. Cached by repository too, so that a repository
// missing a commit another one holds still finds it missing.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>

#include "git/commits/commit_graph.hpp"

namespace morvik::git {

// The commit's committer time: cached, else from the commit-graph when it holds the commit, else
// from the commit's header (then cached); none when the commit cannot be read. At most a million
// times are cached; past that the cached ones are let go.
std::optional<std::int64_t> cached_committer_time(git_repository* repo, git_odb* odb,
                                                  const CommitGraph* graph, const git_oid& commit);

// The same without reading: the time when the graph holds the object or its time is cached, which
// also tells that the object is a commit; none otherwise. `cached_only` tells a time found only in
// the cached table: its object may have been deleted since (a prune), which the caller asks where it
// matters.
struct KnownTime {
    std::int64_t time = 0;
    bool cached_only = false;
};
std::optional<KnownTime> known_committer_time(git_repository* repo, const CommitGraph* graph,
                                              const git_oid& id);

// Forgets every cached time.
void forget_cached_commit_times();

}  // namespace morvik::git
