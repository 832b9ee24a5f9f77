// The repository snapshot: HEAD, the branch, remote-branch and tag lists, the remote-branch and
// tag tables, and the worktrees, read in that order; the first failure ends it.
#include "git/snapshot/snapshot.hpp"

#include <algorithm>
#include <map>

#include "git/base/oid_text.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/history/shared_ahead_behind.hpp"
#include "git/opening/worktree_paths.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/configured_upstreams.hpp"
#include "git/references/current_head.hpp"
#include "git/work_tree/list_worktrees.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

// Gathers one open repository into a single snapshot through one reading of its references, one
// set of commit nodes and one distance cache, shared by the branch list and the remote-branch
// table. The small readers each produce a sorted list. The main reader then feeds the upstreams,
// distances, tag commits and worktrees it already has into the two tables, so their order of calls
// matters. Commit data goes back to the caches at the end, and only if every commit met could be
// read.
constexpr const char* invalid_name = "(invalid utf-8)";

// Plain byte order, so "Zeta" comes before "alpha"; local branches are sorted the same way.
void sort_names(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end());
}

// The upstream as libgit2 resolves it; a configured upstream whose remote-tracking branch is gone
// has none.
void read_upstream(SharedAheadBehind& distances, const BranchUpstreams& upstreams, git_reference* branch,
                   BranchBrief& brief) {
    const auto& upstream = upstreams.found_upstream_of(branch);
    if (!upstream) return;
    std::string name(reference_shorthand(upstream->name));
    brief.upstream = is_valid_utf8(name) ? name : invalid_name;
    const git_oid* local = git_reference_target(branch);
    const git_oid* remote = upstream->target ? &*upstream->target : nullptr;
    // The upstream's name is already set here, so a branch can show an upstream while both counts
    // stay 0, as when either side is a symbolic reference without a direct target.
    if (!local || !remote) return;
    // A distance that cannot be told counts as 0 ahead and 0 behind instead of failing the whole
    // list.
    auto distance = distances.between(*local, *remote).value_or(AheadBehind{});
    brief.ahead = distance.ahead;
    brief.behind = distance.behind;
}

Result<std::vector<BranchBrief>> local_branches(git_repository* repo, const ReferenceList* refs,
                                                SharedAheadBehind& distances,
                                                const BranchUpstreams& upstreams) {
    HeadBranch head(repo);
    std::vector<BranchBrief> out;
    auto listed = for_each_branch(
        repo, refs, GIT_BRANCH_LOCAL, {"could not list branches: ", "could not read a branch: "},
        [&](git_reference* ref) -> Status {
            const char* name = nullptr;
            if (int rc = git_branch_name(&name, ref); rc < 0)
                return fail("could not read a branch name: " + take_git_error(rc).text());
            BranchBrief brief;
            // A local branch with an unreadable name keeps its row under the placeholder, so
            // several rows can share that name; the stable sort below leaves those in the order
            // they were walked.
            brief.name = is_valid_utf8(name) ? name : invalid_name;
            brief.is_head = head.is(ref);
            read_upstream(distances, upstreams, ref, brief);
            out.push_back(std::move(brief));
            return {};
        });
    if (!listed) return fail(listed.error());
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

// Real remote-tracking branches only: a remote's HEAD pointer and unreadable names are left out.
Result<std::vector<std::string>> remote_branch_names(git_repository* repo, const ReferenceList* refs) {
    std::vector<std::string> out;
    auto listed = for_each_branch(repo, refs, GIT_BRANCH_REMOTE,
                                  {"could not list remote branches: ", "could not read a remote branch: "},
                                  [&](git_reference* ref) -> Status {
                                      auto name = readable_branch_name(ref);
                                      // Drops "origin/HEAD" but keeps "origin/HEAD-fix", since the
                                      // slash is part of the suffix.
                                      if (name && !name->ends_with("/HEAD")) out.push_back(std::move(*name));
                                      return {};
                                  });
    if (!listed) return fail(listed.error());
    sort_names(out);
    return out;
}

// The snapshot; `met_unreadable` tells whether a commit its counts met could not be read.
Result<RepoSnapshot> read_snapshot(git_repository* repo, const std::string& path,
                                   const RepoRemoteChecks* checks, bool& met_unreadable) {
    RepoSnapshot out;
    auto head = current_head(repo);
    out.current_branch = std::move(head.branch);
    out.head = std::move(head.commit);
    // A negative error code also reads as not detached; the error it may have left is cleared next
    // so that it cannot surface in a later message.
    out.detached = git_repository_head_detached(repo) == 1;
    git_error_clear();
    // One set of commit nodes for every distance the snapshot measures.
    CommitNodes nodes(repo);
    auto cached = AnswerCache::of(repo);
    SharedAheadBehind distances(nodes, &cached);
    // Every list below walks these instead of a new iterator each.
    auto read_refs = ReferenceList::read(repo);
    // A failed reading is no error here: with null, each list walks the references itself and
    // reports its own failure.
    const ReferenceList* refs = read_refs ? &*read_refs : nullptr;
    auto upstreams = BranchUpstreams::read(repo, refs);
    if (!upstreams) return fail(upstreams.error());
    auto branches = local_branches(repo, refs, distances, *upstreams);
    if (!branches) return fail(branches.error());
    out.branches = std::move(*branches);
    auto remote_branches = remote_branch_names(repo, refs);
    if (!remote_branches) return fail(remote_branches.error());
    out.remote_branches = std::move(*remote_branches);
    auto tags = read_tag_commits(repo, refs);
    if (!tags) return fail("could not list tags: " + tags.error());
    for (const auto& [name, commit] : *tags) out.tags.push_back(name);
    // Listed once for the snapshot and, when `path` names the working folder, for the table.
    auto worktrees = git::list_worktrees_of(repo, path, git::ChangedFiles::Skip);
    // Unset, the table gets null instead of a map. It is set only when `path` resolves to the
    // working folder itself, so a subfolder leaves it unset; a failed listing there gives an empty
    // map.
    std::optional<std::map<std::string, std::string>> elsewhere;
    if (const char* work = git_repository_workdir(repo);
        work && !git_repository_is_bare(repo) &&
        git::resolved_folder_key(work) == git::resolved_folder_key(path))
        elsewhere =
            worktrees ? git::branches_in_other_worktrees(*worktrees) : std::map<std::string, std::string>{};
    auto table =
        remote_branch_table(repo, checks, distances, *upstreams, elsewhere ? &*elsewhere : nullptr, refs);
    if (!table) return fail(table.error());
    // Must run before the remotes are moved out below, because the tag cells are laid out by the
    // same remote order as the branch cells.
    out.tag_rows = collect_tag_rows(out.tags, table->remotes, repo, checks, &*tags);
    out.remotes = std::move(table->remotes);
    out.rows = std::move(table->rows);
    out.path = path;
    // A failed worktree listing leaves the list empty and the snapshot still succeeds. The move
    // waits until the map above has been built from it.
    if (worktrees) out.worktrees = std::move(*worktrees);
    // Read before the nodes are given away below; `distances` still refers to them, so nothing may
    // be measured after that.
    met_unreadable = nodes.met_unreadable();
    if (!met_unreadable) {
        std::move(nodes).cache_read_commits();
        cached.cache_on_disk(repo);
    }
    return out;
}

}  // namespace

Result<RepoSnapshot> build_repo_snapshot(git_repository* repo, const std::string& path,
                                         const RepoRemoteChecks* checks, bool* met_unreadable) {
    bool met = false;
    auto snapshot = read_snapshot(repo, path, checks, met);
    // Set near the end of a successful reading, so a failed snapshot reports false: check the
    // result before trusting this flag.
    if (met_unreadable) *met_unreadable = met;
    return snapshot;
}

}  // namespace morvik::git
