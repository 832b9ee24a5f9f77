// The repository snapshot: HEAD, the branch, remote-branch and tag lists, the remote-branch and
// tag tables, and the worktrees, read in that order; the first failure ends it.
#include "git/snapshot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "git/branch_iteration.hpp"
#include "git/commit_presence.hpp"
#include "git/configured_upstreams.hpp"
#include "git/current_head.hpp"
#include "git/irregular_reference_files.hpp"
#include "git/kept_answers.hpp"
#include "git/kept_snapshots.hpp"
#include "git/kept_start_points.hpp"
#include "git/list_worktrees.hpp"
#include "git/oid_text.hpp"
#include "git/open_repo.hpp"
#include "git/shared_ahead_behind.hpp"
#include "git/worktree_branches.hpp"
#include "git/worktree_paths.hpp"

namespace morvik::git {
namespace {

constexpr const char* invalid_name = "(invalid utf-8)";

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
    if (!local || !remote) return;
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
    out.detached = git_repository_head_detached(repo) == 1;
    git_error_clear();
    // One set of commit nodes for every distance the snapshot measures.
    CommitNodes nodes(repo);
    auto kept = KeptAnswers::of(repo);
    SharedAheadBehind distances(nodes, &kept);
    // Every list below walks these instead of a new iterator each.
    auto read_refs = ReferenceList::read(repo);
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
    std::optional<std::map<std::string, std::string>> elsewhere;
    if (const char* work = git_repository_workdir(repo);
        work && !git_repository_is_bare(repo) &&
        git::resolved_folder_key(work) == git::resolved_folder_key(path))
        elsewhere =
            worktrees ? git::branches_in_other_worktrees(*worktrees) : std::map<std::string, std::string>{};
    auto table =
        remote_branch_table(repo, checks, distances, *upstreams, elsewhere ? &*elsewhere : nullptr, refs);
    if (!table) return fail(table.error());
    out.tag_rows = collect_tag_rows(out.tags, table->remotes, repo, checks, &*tags);
    out.remotes = std::move(table->remotes);
    out.rows = std::move(table->rows);
    out.path = path;
    if (worktrees) out.worktrees = std::move(*worktrees);
    met_unreadable = nodes.met_unreadable();
    if (!met_unreadable) {
        nodes.keep_read_commits();
        kept.keep_on_disk(repo);
    }
    return out;
}

// Adds to the stamps the loose objects of the commits the references name, so that a prune of
// one is seen; false when one of them is not there (a snapshot without it changes once it comes).
// The packed ones go only with their pack, whose folder is stamped already.
bool stamp_named_commits(git_repository* repo, StampPlan& plan, std::vector<FileStamp>& stamps) {
    auto start = kept_log_start_points(repo);
    if (!start || (*start)->objects_missing) return false;
    std::vector<git_oid> commits = (*start)->pushes;
    std::sort(commits.begin(), commits.end(),
              [](const git_oid& a, const git_oid& b) { return git_oid_cmp(&a, &b) < 0; });
    commits.erase(std::unique(commits.begin(), commits.end(),
                              [](const git_oid& a, const git_oid& b) { return git_oid_equal(&a, &b); }),
                  commits.end());
    std::filesystem::path objects = std::filesystem::path(git_repository_commondir(repo)) / "objects";
    std::vector<git_oid> not_loose;
    for (const git_oid& commit : commits) {
        std::string hex = oid_text(commit);
        FileStamp stamp = presence_stamp_of(objects / hex.substr(0, 2) / hex.substr(2));
        if (!stamp.exists) {
            not_loose.push_back(commit);
            continue;
        }
        plan.named_objects.push_back(stamp.path);
        stamps.push_back(std::move(stamp));
    }
    // Asked after the stamps were taken: one deleted meanwhile is missing here.
    return commits_present(repo, nullptr, not_loose);
}

}  // namespace

Result<RepoSnapshot> snapshot_repository(const std::string& path, const RepoRemoteChecks* checks) {
    if (auto kept = kept_snapshot(path, checks)) return std::move(*kept);
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    // Stamped before reading: a change while the snapshot is read must not be kept as unchanged.
    auto taken = std::chrono::system_clock::now();
    auto plan = stamp_plan_of(repo->get(), path);
    auto stamps = take_stamps(plan);
    if (auto irregular = first_irregular_reference_file(plan, stamps))
        return fail(fmt::format("could not open {}: {} is not a regular file", path, irregular->string()));
    bool met_unreadable = false;
    auto snapshot = read_snapshot(repo->get(), path, checks, met_unreadable);
    if (snapshot && !met_unreadable && stamp_named_commits(repo->get(), plan, stamps))
        keep_snapshot(path, std::move(plan), std::move(stamps), taken, *snapshot);
    return snapshot;
}

Result<RepoSnapshot> build_repo_snapshot(git_repository* repo, const std::string& path,
                                         const RepoRemoteChecks* checks) {
    bool met_unreadable = false;
    return read_snapshot(repo, path, checks, met_unreadable);
}

}  // namespace morvik::git
