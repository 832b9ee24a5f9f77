// One table for every repository, behind a lock: the status of several repositories may be read
// on the blocking pool at once.
#include "git/kept_commit_times.hpp"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "git/commit_header.hpp"
#include "git/graph_lanes.hpp"

namespace morvik::git {
namespace {

constexpr std::size_t most_kept = 1'000'000;

std::mutex kept_mutex;
using Times = std::unordered_map<git_oid, std::int64_t, OidHash, OidEqual>;
std::map<std::string, Times> kept_times;  // by common git folder
std::size_t kept_count = 0;

}  // namespace

std::optional<KnownTime> known_committer_time(git_repository* repo, const CommitGraph* graph,
                                              const git_oid& id) {
    if (graph)
        if (auto position = graph->position(id)) return KnownTime{graph->commit_time_at(*position), false};
    std::lock_guard guard(kept_mutex);
    if (auto times = kept_times.find(git_repository_commondir(repo)); times != kept_times.end())
        if (auto found = times->second.find(id); found != times->second.end())
            return KnownTime{found->second, true};
    return std::nullopt;
}

std::optional<std::int64_t> kept_committer_time(git_repository* repo, git_odb* odb, const CommitGraph* graph,
                                                const git_oid& commit) {
    // Asked by callers that read the commit just now: a kept time is its time.
    if (auto known = known_committer_time(repo, graph, commit)) return known->time;
    std::string folder = git_repository_commondir(repo);
    auto header = read_commit_header(odb, commit);
    if (!header) return std::nullopt;
    std::lock_guard guard(kept_mutex);
    if (kept_count >= most_kept) {
        kept_times.clear();
        kept_count = 0;
    }
    if (kept_times[folder].emplace(commit, header->committer_time).second) ++kept_count;
    return header->committer_time;
}

void forget_kept_commit_times() {
    std::lock_guard guard(kept_mutex);
    kept_times.clear();
    kept_count = 0;
}

}  // namespace morvik::git
