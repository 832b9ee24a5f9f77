// The clean-up plan: local branches sorted into kept ones and candidates, each candidate's own
// commits counted by a walk that hides every kept branch, remote-tracking branch and tag.
#include "git/changes/cleanup_plan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/history/capped_walk.hpp"
#include "git/history/unique_commits.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/configured_upstreams.hpp"
#include "git/references/current_head.hpp"
#include "git/references/default_branch.hpp"
#include "git/references/reference_iteration.hpp"
#include "git/references/remote_config.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

// Works in two passes, because what counts as a branch's own commit depends on the whole split.
// cleanup_plan first gives each local branch name to kept_reason, and the names it does not keep
// form the examined list. hide_set then turns the other references into one list of hidden
// commits, and every examined branch is counted against that same list. The count, the configured
// upstream and the base commit together choose the reason shown. The counting stops at this limit,
// so a long history costs a bounded walk.
constexpr std::uint64_t max_counted = 1000;

// A remote whose name is not UTF-8 is dropped without failing the plan, so it adds no base branch
// either.
Result<std::vector<std::string>> readable_remote_names(git_repository* repo) {
    auto names = remote_names(repo);
    if (!names) return std::unexpected(names.error());
    std::vector<std::string> out;
    for (auto& name : *names)
        if (is_valid_utf8(name)) out.push_back(std::move(name));
    return out;
}

Result<std::vector<std::string>> local_branch_names(git_repository* repo) {
    std::vector<std::string> names;
    auto walked = for_each_branch(repo, GIT_BRANCH_LOCAL, {}, [&](git_reference* branch) -> Status {
        // a name libgit2 gives but not as UTF-8 stays empty, and looking it up again fails the plan
        const char* name = nullptr;
        // A branch whose name cannot be read is skipped and the walk goes on; libgit2's stored
        // error is cleared so that it is not taken for the cause of a later failure.
        if (git_branch_name(&name, branch) < 0) {
            git_error_clear();
            return {};
        }
        names.push_back(is_valid_utf8(name) ? name : "");
        return {};
    });
    if (!walked) return std::unexpected(walked.error());
    return names;
}

// The tests run in order and the first match gives the reason: main, when checked out here, is
// reported as "checked out here" and not as the main branch. Without a current branch the optional
// is empty and equals no name, so the first test lets every branch through.
std::optional<CleanupKept> kept_reason(const std::string& name, const std::optional<std::string>& current,
                                       const std::map<std::string, std::string>& in_worktrees,
                                       const std::vector<std::string>& bases) {
    if (name == current) return CleanupKept{name, "checked out here"};
    if (auto there = in_worktrees.find(name); there != in_worktrees.end())
        return CleanupKept{name, fmt::format("checked out in {}", there->second)};
    if (std::find(bases.begin(), bases.end(), name) != bases.end())
        return CleanupKept{name, "the main branch"};
    return std::nullopt;
}

// The commits of kept branches, remote-tracking branches and tags; the branches under
// examination do not hide each other's commits.
Result<std::vector<git_oid>> hide_set(git_repository* repo, const std::vector<std::string>& examined) {
    std::vector<git_oid> hidden;
    auto walked = for_each_reference(repo, [&](git_reference* ref) -> Status {
        if (!holds_commits(ref)) return {};
        // Only a local branch is compared with the examined names, and its full name starts with
        // the 11 characters cut off here: refs/heads/topic gives topic. A tag or remote-tracking
        // branch of the same short name is still hidden.
        if (git_reference_is_branch(ref)) {
            std::string_view short_name =
                std::string_view(git_reference_name(ref)).substr(11);  // refs/heads/
            // An examined branch must stay out: with its own tip hidden, its walk would find
            // nothing and the count would be 0.
            if (std::find(examined.begin(), examined.end(), short_name) != examined.end()) return {};
        }
        if (auto commit = peeled_commit_id(ref)) hidden.push_back(*commit);
        return {};
    });
    if (!walked) return std::unexpected(walked.error());
    return hidden;
}

struct BaseCommit {
    std::string name;  // the base branch whose commit it is
    git_oid id;
};

// The commit of the first base branch that exists locally; none when none does or that one is
// symbolic.
std::optional<BaseCommit> base_commit(git_repository* repo, const std::vector<std::string>& bases) {
    for (const auto& base : bases) {
        git_reference* raw = nullptr;
        // A base that does not exist locally is no error: with main and master as bases and only
        // master present, the loop passes main and takes master.
        if (git_branch_lookup(&raw, repo, base.c_str(), GIT_BRANCH_LOCAL) < 0) {
            git_error_clear();
            continue;
        }
        Reference branch{raw};
        const git_oid* target = git_reference_target(branch.get());
        if (target == nullptr) return std::nullopt;
        // The id is copied because target points into the reference, which its handle frees on
        // return.
        return BaseCommit{base, *target};
    }
    return std::nullopt;
}

// Counts the commits reachable from the tip but from no hidden commit: with history A, B, C, tip C
// and A hidden, the result is 2. Each branch gets a new walk, since pushed and hidden commits
// belong to the walk they were added to.
Result<std::uint64_t> unique_commits(git_repository* repo, const git_oid& tip,
                                     const std::vector<git_oid>& hidden) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), &tip); rc < 0) return fail(take_git_error(rc).text());
    for (const auto& id : hidden)
        if (int rc = git_revwalk_hide(walk.get(), &id); rc < 0) return fail(take_git_error(rc).text());
    return count_walk_steps(walk.get(), max_counted);
}

struct Upstream {
    std::string name;  // refs/remotes/origin/feature
    // True when an upstream is configured but its reference cannot be looked up; a branch with no
    // configured upstream has no Upstream at all.
    bool gone = false;
};

// Read from the configuration once for all branches: git_branch_upstream_name looks the remote up
// for every branch, and libgit2 1.5.1's lookup leaks its regular expressions' match data.
std::optional<Upstream> upstream_of(git_repository* repo, const BranchUpstreams& upstreams,
                                    git_reference* branch) {
    auto name = upstreams.upstream_name_of(branch);
    if (!name) return std::nullopt;
    std::string text = std::move(*name);
    if (!is_valid_utf8(text)) return std::nullopt;
    git_reference* raw = nullptr;
    bool gone = git_reference_lookup(&raw, repo, text.c_str()) < 0;
    if (gone) git_error_clear();
    // Holds the reference only to free it; after a failed lookup it holds null.
    Reference found{raw};
    return Upstream{std::move(text), gone};
}

// refs/remotes/origin/feature becomes origin/feature; a name without the 13-character prefix comes
// back whole.
std::string without_remotes_prefix(std::string_view name) {
    while (name.starts_with("refs/remotes/")) name.remove_prefix(13);
    return std::string(name);
}

std::string candidate_reason(git_repository* repo, std::uint64_t unique,
                             const std::optional<Upstream>& upstream, const git_oid& commit,
                             const std::optional<BaseCommit>& base) {
    // Commits of its own outrank every other reason, so the tests below see only branches with a
    // count of 0. A count of 1 gives "1 commit", 2 gives "2 commits", and 1000, where counting
    // stopped, gives "999+ commits".
    if (unique > 0)
        return fmt::format("{} commit{} only on this branch",
                           unique >= max_counted ? "999+" : std::to_string(unique), unique == 1 ? "" : "s");
    // Tested before the merge: a branch whose upstream is gone and whose tip is also in main gets
    // this text, not "merged into main".
    if (upstream && upstream->gone) return "gone on the server; its commits are elsewhere";
    if (base && is_same_or_ancestor(repo, commit, base->id)) return fmt::format("merged into {}", base->name);
    if (upstream) return fmt::format("all on {}", without_remotes_prefix(upstream->name));
    return "its commits are on other branches or tags";
}

}  // namespace

std::vector<std::string> base_branch_names(git_repository* repo, const std::vector<std::string>& remotes) {
    std::vector<std::string> names;
    // Two remotes that both default to main put it in the list twice, which changes nothing: the
    // callers here only search the list for a name or take the first that exists.
    for (const auto& remote : remotes) {
        auto branch = default_branch_of(repo, remote);
        if (!branch) continue;
        auto slash = branch->find('/');
        if (slash != std::string::npos) names.push_back(branch->substr(slash + 1));
    }
    if (names.empty()) return {"main", "master"};
    return names;
}

bool is_same_or_ancestor(git_repository* repo, const git_oid& branch, const git_oid& base) {
    // libgit2 does not count a commit as its own descendant, so equal ids need this test of their
    // own.
    if (git_oid_equal(&branch, &base)) return true;
    int descends = git_graph_descendant_of(repo, &base, &branch);
    if (descends < 0) git_error_clear();
    return descends == 1;
}

Result<CleanupPlan> cleanup_plan(const std::string& path) {
    auto opened = open_repo_at(path);
    if (!opened) return std::unexpected(opened.error());
    git_repository* repo = opened->get();
    std::optional<std::string> current = current_head(repo).branch;
    auto in_worktrees = git::branches_in_other_worktrees(path);
    auto remotes = readable_remote_names(repo);
    if (!remotes) return std::unexpected(remotes.error());
    // A base that exists locally is always kept, here or under an earlier reason, so hide_set does
    // not leave it out as examined, and a branch fully merged into it counts 0.
    auto bases = base_branch_names(repo, *remotes);
    auto branches = local_branch_names(repo);
    if (!branches) return std::unexpected(branches.error());

    CleanupPlan plan;
    std::vector<std::string> examined;
    for (const auto& name : *branches) {
        if (auto kept = kept_reason(name, current, in_worktrees, bases))
            plan.kept.push_back(std::move(*kept));
        else
            examined.push_back(name);
    }
    auto upstreams = BranchUpstreams::read(repo);
    if (!upstreams) return std::unexpected(upstreams.error());
    // Needs the finished examined list: a name added later would already have its own tip hidden.
    auto hidden = hide_set(repo, examined);
    if (!hidden) return std::unexpected(hidden.error());
    auto base = base_commit(repo, bases);

    for (const auto& name : examined) {
        git_reference* raw = nullptr;
        // The names were listed earlier; one that can no longer be looked up fails the whole plan
        // instead of going missing from it.
        if (int rc = git_branch_lookup(&raw, repo, name.c_str(), GIT_BRANCH_LOCAL); rc < 0)
            return fail(take_git_error(rc).text());
        Reference branch{raw};
        const git_oid* commit = git_reference_target(branch.get());
        if (commit == nullptr) continue;  // symbolic: neither list
        auto unique = unique_commits(repo, *commit, *hidden);
        if (!unique) return std::unexpected(unique.error());
        auto upstream = upstream_of(repo, *upstreams, branch.get());
        plan.candidates.push_back({name, *unique, candidate_reason(repo, *unique, upstream, *commit, base)});
    }
    // Only zero or not zero matters before the name: zeta with 0, beta with 2 and alpha with 5
    // come out as zeta, alpha, beta.
    std::stable_sort(plan.candidates.begin(), plan.candidates.end(), [](const auto& a, const auto& b) {
        if ((a.unique == 0) != (b.unique == 0)) return a.unique == 0;
        return a.name < b.name;
    });
    std::stable_sort(plan.kept.begin(), plan.kept.end(),
                     [](const auto& a, const auto& b) { return a.name < b.name; });
    return plan;
}

}  // namespace morvik::git
