// One table for every repository, behind a lock: the status of several repositories may be read
// on the blocking pool at once.
#include "git/cache/commit_time_cache.hpp"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "git/commits/commit_header.hpp"
#include "git/commits/graph_lanes.hpp"

namespace morvik::git {
namespace {

constexpr std::size_t most_cached = 1'000'000;

std::mutex cache_mutex;
using Times = std::unordered_map<git_oid, std::int64_t, OidHash, OidEqual>;
std::map<std::string, Times> cached_times;  // by common git folder
std::size_t cached_count = 0;

}  // namespace

std::optional<KnownTime> known_committer_time(git_repository* repo, const CommitGraph* graph,
                                              const git_oid& id) {
    if (graph)
        if (auto position = graph->position(id)) return KnownTime{graph->commit_time_at(*position), false};
    std::lock_guard guard(cache_mutex);
    if (auto times = cached_times.find(git_repository_commondir(repo)); times != cached_times.end())
        if (auto found = times->second.find(id); found != times->second.end())
            return KnownTime{found->second, true};
    return std::nullopt;
}

std::optional<std::int64_t> cached_committer_time(git_repository* repo, git_odb* odb,
                                                  const CommitGraph* graph, const git_oid& commit) {
    // Asked by callers that read the commit just now: a cached time is its time.
    if (auto known = known_committer_time(repo, graph, commit)) return known->time;
    std::string folder = git_repository_commondir(repo);
    auto header = read_commit_header(odb, commit);
    if (!header) return std::nullopt;
    std::lock_guard guard(cache_mutex);
    if (cached_count >= most_cached) {
        cached_times.clear();
        cached_count = 0;
    }
    if (cached_times[folder].emplace(commit, header->committer_time).second) ++cached_count;
    return header->committer_time;
}

void forget_cached_commit_times() {
    std::lock_guard guard(cache_mutex);
    cached_times.clear();
    cached_count = 0;
}

}  // namespace morvik::git
