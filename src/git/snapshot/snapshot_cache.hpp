// Snapshots cached between calls: a repository whose references, configuration and worktrees have
// not changed since its last snapshot (the stamps of their files) has that snapshot, with the
// remote checks of the new call applied. Bounded: the most recently used repositories only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "git/cache/reference_stamps.hpp"
#include "git/snapshot/snapshot.hpp"

namespace morvik::git {

// The cached snapshot of the path text `path` with `checks` applied, when none of the files it was
// read from changed; none otherwise, or when `checks` would mark a branch deleted on the server
// (that needs the remote-tracking branch's commit, which only a new snapshot reads).
std::optional<RepoSnapshot> cached_snapshot(const std::string& path, const RepoRemoteChecks* checks);

// Keeps `snapshot`, read at `path` after `stamps` of `plan` were taken at `taken`, when the files
// stand as they did then and had settled before it.
void cache_snapshot(const std::string& path, StampPlan plan, std::vector<FileStamp> stamps,
                    std::chrono::system_clock::time_point taken, const RepoSnapshot& snapshot);

// Forgets every cached snapshot.
void forget_cached_snapshots();

}  // namespace morvik::git
