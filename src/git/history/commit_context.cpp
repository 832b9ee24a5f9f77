// Commit context: containing branches, first-parent lines and the merges in between.
#include "git/history/commit_context.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/unicode_text.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/resolve_commit_id.hpp"
#include "git/cache/cached_repository.hpp"
#include "git/history/descent_in_order.hpp"
#include "git/history/log_history.hpp"
#include "git/history/start_point_cache.hpp"

namespace morvik::git {
namespace {

// The tip's id is held by value, so it outlives the reference it was read from.
struct BranchTip {
    RefLabel label;
    git_oid tip;
};

// A remote's HEAD (symbolic), a name that is not UTF-8 and a branch without target are passed over.
std::optional<BranchTip> tip_of(git_reference* ref, git_branch_t type) {
    if (git_reference_symbolic_target(ref) != nullptr) return std::nullopt;
    const char* name = git_reference_shorthand(ref);
    if (!is_valid_utf8(name)) return std::nullopt;
    const git_oid* target = git_reference_target(ref);
    if (target == nullptr) return std::nullopt;
    return BranchTip{{name, type == GIT_BRANCH_LOCAL ? RefKind::Local : RefKind::Remote}, *target};
}

// Every local and remote branch in branch order.
Result<std::vector<BranchTip>> branch_tips(git_repository* repo) {
    git_branch_iterator* raw = nullptr;
    if (int rc = git_branch_iterator_new(&raw, repo, GIT_BRANCH_ALL); rc < 0)
        return fail(take_git_error(rc).text());
    BranchIterator branches{raw};
    std::vector<BranchTip> tips;
    for (;;) {
        git_reference* next = nullptr;
        git_branch_t type;
        int rc = git_branch_next(&next, &type, branches.get());
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return fail(take_git_error(rc).text());
        Reference ref{next};
        if (auto tip = tip_of(ref.get(), type)) tips.push_back(std::move(*tip));
    }
    // This order carries through to the result: the branches are later taken one by one, so each
    // list of labels keeps it, and the merges stand in the order their first branch comes.
    std::ranges::stable_sort(
        tips, [](const BranchTip& a, const BranchTip& b) { return label_before(a.label, b.label); });
    return tips;
}

// Several branches can have taken the commit in through the same merge. The first one looks the
// merge up and creates its link; the later ones only add their label to it, so each merge appears
// once.
Status add_merge(git_repository* repo, CommitContext& context, const git_oid& merge, const RefLabel& branch) {
    std::string id = oid_text(merge);
    auto known = std::ranges::find(context.merged, id, &MergeLink::merge);
    if (known != context.merged.end()) {
        known->into.push_back(branch);
        return {};
    }
    auto commit = lookup_commit(repo, merge);
    if (!commit) return std::unexpected(commit.error());
    context.merged.push_back({id, short_id_of(id), commit_summary_text(commit->get()), {branch}});
    return {};
}

// The history the log walks: every branch is one of its start points, so it holds every commit a
// branch reaches, sorted once and kept for the pages; the context then reads no commit but the
// merges it names.
Result<std::shared_ptr<const HistoryOrder>> log_order(git_repository* repo) {
    std::optional<CommitGraph> graph = CommitGraph::open(repo);
    // Without a commit-graph the start points are gathered with a null pointer in its place.
    auto start = cached_log_start_points(repo, graph ? &*graph : nullptr);
    if (!start) return std::unexpected(start.error());
    return sorted_history(repo, (*start)->pushes);
}

}  // namespace

Result<CommitContext> commit_context(const std::string& path, const std::string& id) {
    auto repo = CachedRepository::open(path);
    if (!repo) return std::unexpected(repo.error());
    auto resolved = resolve_commit_id(repo->get(), id);
    if (!resolved) return std::unexpected(resolved.error());
    const git_oid commit = *git_commit_id(resolved->get());
    auto tips = branch_tips(repo->get());
    if (!tips) return std::unexpected(tips.error());
    auto order = log_order(repo->get());
    if (!order) return std::unexpected(order.error());

    DescentInOrder descent{**order, commit};
    std::vector<git_oid> tip_ids;
    for (const BranchTip& branch : *tips) tip_ids.push_back(branch.tip);
    // One entry per branch, in the order of the tips, so the same b serves both below. An entry
    // may be empty, which is why it is tested before it is used.
    const auto indices = descent.indices_of(tip_ids);
    CommitContext context;
    for (std::size_t b = 0; b < tips->size(); ++b) {
        const BranchTip& branch = (*tips)[b];
        // A branch that points at the commit itself contains it and has it on its line, so it is
        // settled without asking about descent.
        const bool at_commit = git_oid_equal(&branch.tip, &commit);
        // Past this line the branch either stands at the commit or has an index, which the
        // dereference below relies on.
        if (!at_commit && !(indices[b] && descent.descends(*indices[b]))) continue;
        context.contained_in.push_back(branch.label);
        // The 0 is a filler: with meets_commit true the loop moves on before oldest_descendant is
        // read.
        const auto end = at_commit ? DescentInOrder::LineEnd{true, 0} : descent.line_end(*indices[b]);
        if (end.meets_commit) {
            context.on_line_of.push_back(branch.label);
            continue;
        }
        // The line passes the commit by, so its oldest commit that still descends from it is the
        // merge that brought it in. Say main runs M3, M2, M1 by first parents and M2 merged a side
        // branch holding the commit: M3 and M2 descend from it, M1 does not, so M2 is named with
        // main. A second branch started at M3 ends at M2 too and joins the same link.
        if (auto added = add_merge(repo->get(), context, descent.id(end.oldest_descendant), branch.label);
            !added)
            return std::unexpected(added.error());
    }
    // A commit that no branch contains gives three empty lists, not an error.
    return context;
}

}  // namespace morvik::git
