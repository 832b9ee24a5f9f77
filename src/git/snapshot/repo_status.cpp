// The status summary. Unpushed branches without an upstream are found by one exploration of the
// history for all branches against every remote commit, not one query per branch.
#include "git/snapshot/repo_status.hpp"

#include <algorithm>

#include "git/cache/cached_index.hpp"
#include "git/cache/cached_repository.hpp"
#include "git/cache/commit_time_cache.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/history/shared_ahead_behind.hpp"
#include "git/history/unpublished_commits.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/configured_upstreams.hpp"
#include "git/references/current_head.hpp"
#include "git/references/reference_iteration.hpp"
#include "git/work_tree/changed_file_count.hpp"
#include "git/work_tree/list_worktrees.hpp"
#include "git/work_tree/no_submodules.hpp"
#include "git/work_tree/read_submodules.hpp"

namespace morvik::git {
namespace {

// Submodules whose state is not "in_sync"; 0 when they cannot be listed. As list_submodules reads
// them, on a repository that borrows the cached index rather than parsing the index file again.
std::uint64_t submodules_out_of_step(const std::string& path) {
    std::optional<CachedIndex> index;  // declared first: closed after the repository borrowing it
    auto repo = CachedRepository::open(path);
    if (!repo) return 0;
    if (!git_repository_is_bare(repo->get()))
        if (auto cached = CachedIndex::of(repo->get())) {
            index.emplace(std::move(*cached));
            index->lend_to(repo->get());
        }
    std::vector<git::SubmoduleRow> rows;
    git::read_submodules(repo->get(), "", 1, rows);
    return std::count_if(rows.begin(), rows.end(),
                         [](const git::SubmoduleRow& row) { return row.state != git::kInSync; });
}

// Told on the repository at hand, which spares opening it again for the submodule listing.
bool surely_without_submodules(git_repository* repo) {
    if (git_repository_is_bare(repo)) return false;
    auto index = CachedIndex::of(repo);
    return index && has_no_submodules(repo, *index);
}

// The commits remote-tracking branches point at, and the newest commit time of every branch,
// remote branch and tag that leads to a commit.
struct ReferenceScan {
    std::vector<git_oid> remote_commits;
    std::optional<std::int64_t> last_activity;
};

// The commit a reference leads to and its time, and whether that time came from the cached table
// alone. A target whose time is known is a commit already read: its header is not read again to
// learn its type.
struct CommitAndTime {
    std::optional<git_oid> commit;
    std::optional<std::int64_t> time;
    bool cached_only = false;
};

CommitAndTime commit_and_time(git_repository* repo, git_odb* odb, const CommitGraph* graph,
                              CommitPeeler& peeler, git_reference* ref) {
    if (git_reference_type(ref) == GIT_REFERENCE_DIRECT) {
        const git_oid* peeled = git_reference_target_peel(ref);
        const git_oid* target = peeled ? peeled : git_reference_target(ref);
        if (auto known = known_committer_time(repo, graph, *target))
            return {*target, known->time, known->cached_only};
    }
    auto commit = peeler.commit_of(ref);
    if (!commit) return {};
    return {commit, cached_committer_time(repo, odb, graph, *commit), false};
}

bool in_database(git_odb* odb, const git_oid& id) {
    return git_odb_exists(odb, &id) == 1;
}

// The newest of the times cached for commits not read in this call that is newer than `newest`,
// when its commit is still there (a prune may have deleted it since its time was cached; a fresh
// reading would skip it): one look-up in the common case.
std::optional<std::int64_t> newest_still_there(git_odb* odb,
                                               std::vector<std::pair<std::int64_t, git_oid>> cached,
                                               std::optional<std::int64_t> newest) {
    std::sort(cached.begin(), cached.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [time, commit] : cached) {
        if (newest && time <= *newest) break;
        if (in_database(odb, commit)) return time;
    }
    return newest;
}

// Tags are peeled through packed-refs' peeled ids where git wrote them, and times come from the
// commit-graph or the commits' headers, cached: a repository with a thousand annotated tags reads
// no tag, and a thousand commits only once.
Result<ReferenceScan> scan_references(git_repository* repo) {
    git_odb* odb_raw = nullptr;
    if (int rc = git_repository_odb(&odb_raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Odb odb{odb_raw};
    std::optional<CommitGraph> graph = CommitGraph::open(repo);
    CommitPeeler peeler(repo, graph ? &*graph : nullptr);
    ReferenceScan scan;
    std::vector<std::pair<std::int64_t, git_oid>> cached_only;
    auto listed = for_each_reference(repo, [&](git_reference* ref) -> Status {
        bool remote = git_reference_is_remote(ref);
        if (!remote && !git_reference_is_branch(ref) && !git_reference_is_tag(ref)) return {};
        auto found = commit_and_time(repo, odb.get(), graph ? &*graph : nullptr, peeler, ref);
        if (!found.commit || !found.time) return {};  // a tag of a tree, a broken reference
        if (remote) {
            if (found.cached_only && !in_database(odb.get(), *found.commit)) return {};
            scan.remote_commits.push_back(*found.commit);
        } else if (found.cached_only) {
            cached_only.emplace_back(*found.time, *found.commit);
            return {};
        }
        scan.last_activity = std::max(scan.last_activity.value_or(*found.time), *found.time);
        return {};
    });
    if (!listed) return fail(listed.error());
    scan.last_activity = newest_still_there(odb.get(), std::move(cached_only), scan.last_activity);
    return scan;
}

// The tips of the local branches without an upstream: the ones the exploration must answer for.
Result<std::vector<git_oid>> tips_without_upstream(git_repository* repo, const BranchUpstreams& upstreams) {
    std::vector<git_oid> tips;
    auto listed = for_each_branch(repo, GIT_BRANCH_LOCAL, {}, [&](git_reference* branch) -> Status {
        bool has_upstream = upstreams.found_upstream_of(branch).has_value();
        if (const git_oid* commit = git_reference_target(branch); commit && !has_upstream)
            tips.push_back(*commit);
        return {};
    });
    if (!listed) return fail(listed.error());
    return tips;
}

// Which branch tips some remote commit is or has in its history; none without remote commits.
Result<std::optional<UnpublishedCommits>> explore_published(git_repository* repo, CommitNodes& nodes,
                                                            const BranchUpstreams& upstreams,
                                                            const std::vector<git_oid>& remote_commits) {
    if (remote_commits.empty()) return std::nullopt;
    auto tips = tips_without_upstream(repo, upstreams);
    if (!tips) return fail(tips.error());
    if (tips->empty()) return std::nullopt;
    return UnpublishedCommits::explore(nodes, *tips, remote_commits);
}

// Ahead and behind of the current branch, its upstream's name, and the count of unpushed branches.
Status read_branches(git_repository* repo, const std::vector<git_oid>& remote_commits, RepoStatus& out) {
    CommitNodes nodes(repo);
    SharedAheadBehind distances(nodes);
    auto upstreams = BranchUpstreams::read(repo);
    if (!upstreams) return fail(upstreams.error());
    auto published = explore_published(repo, nodes, *upstreams, remote_commits);
    if (!published) return fail(published.error());
    HeadBranch head(repo);
    auto listed = for_each_branch(repo, GIT_BRANCH_LOCAL, {}, [&](git_reference* branch) -> Status {
        const git_oid* commit = git_reference_target(branch);
        if (!commit) return {};  // a symbolic branch
        const auto& upstream = upstreams->found_upstream_of(branch);
        bool has_upstream = upstream.has_value();
        std::optional<AheadBehind> distance;
        if (has_upstream && upstream->target) distance = distances.between(*commit, *upstream->target);
        if (head.is(branch)) {
            out.ahead = distance ? distance->ahead : 0;
            out.behind = distance ? distance->behind : 0;
            if (has_upstream) out.upstream = readable_branch_name_of(upstream->name);
        }
        bool unpushed = has_upstream ? distance && distance->ahead >= 1
                                     : !(*published && (*published)->is_published(*commit));
        if (unpushed) ++out.unpushed_branches;
        return {};
    });
    std::move(nodes).cache_read_commits();
    return listed;
}

// The worktree row of the folder asked about has counted its changes already; a status pass over
// a large work tree costs as much as everything else here.
std::optional<std::uint64_t> counted_here(const std::vector<git::WorktreeInfo>& rows) {
    for (const auto& row : rows)
        if (row.is_current) return row.changed_files;
    return std::nullopt;
}

}  // namespace

Result<RepoStatus> repo_status(const std::string& path) {
    RepoStatus out;
    auto repo = CachedRepository::open(path);
    if (!repo) return fail(repo.error());
    auto worktrees = git::list_worktrees_of(repo->get(), path, git::ChangedFiles::Count);
    if (worktrees) out.worktrees = std::move(*worktrees);
    out.current_branch = current_head(repo->get()).branch;
    if (!git_repository_is_bare(repo->get())) {
        if (auto counted = counted_here(out.worktrees)) {
            out.changed_files = *counted;
        } else {
            auto count = changed_file_count(repo->get());
            if (!count) return fail(count.error().text());
            out.changed_files = *count;
        }
    }
    auto scan = scan_references(repo->get());
    if (!scan) return fail(scan.error());
    out.last_activity = scan->last_activity;
    if (auto read = read_branches(repo->get(), scan->remote_commits, out); !read) return fail(read.error());
    if (!surely_without_submodules(repo->get())) out.submodules_out = submodules_out_of_step(path);
    return out;
}

}  // namespace morvik::git
