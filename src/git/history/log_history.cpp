// Start points of the log and its sorted history, through the history cache.
#include "git/history/log_history.hpp"

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/shallow_commits.hpp"
#include "git/history/history_order_cache.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::git {
namespace {

// Whether `ref` leads to an object that is there (a tree, a blob): one that is not may arrive.
bool peels_to_an_object(git_reference* ref) {
    git_object* raw = nullptr;
    // The error is cleared on failure because a missing object is an answer here, not a failure of
    // the listing.
    if (git_reference_peel(&raw, ref, GIT_OBJECT_ANY) < 0) {
        git_error_clear();
        return false;
    }
    Object object(raw);
    return true;
}

}  // namespace

Result<LogStartPoints> log_start_points(git_repository* repo, const CommitGraph* graph) {
    LogStartPoints start;
    CommitPeeler peeler(repo, graph);
    auto listed = for_each_reference(repo, [&](git_reference* ref) -> Status {
        // A symbolic reference, such as a remote's HEAD, would only repeat the commit of the
        // reference it names.
        if (git_reference_type(ref) == GIT_REFERENCE_SYMBOLIC) return {};
        const char* name = git_reference_name(ref);
        if (!is_valid_utf8(name)) return {};
        auto label = label_of_reference(name);
        if (!label) return {};  // stash, notes, the program's own kept references
        auto commit = peeler.commit_of(ref);
        if (!commit) {
            // Once set the flag stays set, and no later reference is peeled for it.
            start.objects_missing = start.objects_missing || !peels_to_an_object(ref);
            return {};
        }
        // Two branches on one commit give one entry with two labels here, but two equal ids in
        // `pushes`.
        start.labels[*commit].push_back(std::move(*label));
        start.pushes.push_back(*commit);
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return start;
}

Result<std::shared_ptr<const HistoryOrder>> sorted_history(git_repository* repo,
                                                           const std::vector<git_oid>& pushes) {
    std::optional<CommitGraph> graph = CommitGraph::open(repo);
    auto read = read_shallow_commits(repo);
    if (!read) return std::unexpected(read.error());
    ShallowCommits shallow = std::move(*read);
    // The stamps and shallow text come from the same graph and list that the sort below uses, so
    // the key describes what the order was made from.
    HistoryKey key{git_repository_commondir(repo), pushes,
                   graph ? graph->file_stamps() : std::vector<CommitGraph::FileStamp>{}, shallow.text};
    auto cached = find_cached_history(key);
    if (cached.same) return cached.same;
    // The lookup has already dropped the earlier order from the cache, so `cached` keeps it alive
    // during the sort. If the sort fails, the next call starts without it. No cache lock is held
    // here: two threads may sort the same history, and the later result replaces the other.
    auto sorted = sort_history(repo, pushes, graph ? &*graph : nullptr, shallow, cached.earlier.get());
    if (!sorted) return std::unexpected(sorted.error());
    auto order = std::make_shared<const HistoryOrder>(std::move(*sorted));
    // The cache and the caller share one immutable order, which is returned even when it is too
    // large to be cached.
    cache_history(std::move(key), order);
    return order;
}

}  // namespace morvik::git
