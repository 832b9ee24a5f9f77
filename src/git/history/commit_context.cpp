// Commit context: containing branches, first-parent lines and the merges in between.
#include "git/history/commit_context.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "git/history/commit_descendants.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"
#include "git/base/resolve_commit_id.hpp"

namespace morvik::git {
namespace {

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
    std::ranges::stable_sort(
        tips, [](const BranchTip& a, const BranchTip& b) { return label_before(a.label, b.label); });
    return tips;
}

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

// Places the commit on the branch's first-parent line, or finds the merge that brought it in:
// the oldest commit of that line that descends from it.
Status place_on_branch(git_repository* repo, CommitDescendants& part, CommitContext& context,
                       const BranchTip& branch) {
    auto ends = part.line_ends(branch.tip);
    if (!ends) return std::unexpected(ends.error());
    if (ends->oldest_is_child) {
        context.on_line_of.push_back(branch.label);
        return {};
    }
    return add_merge(repo, context, ends->oldest_descendant, branch.label);
}

}  // namespace

Result<CommitContext> commit_context(const std::string& path, const std::string& id) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto resolved = resolve_commit_id(repo->get(), id);
    if (!resolved) return std::unexpected(resolved.error());
    const git_oid commit = *git_commit_id(resolved->get());
    auto tips = branch_tips(repo->get());
    if (!tips) return std::unexpected(tips.error());

    // One walk above the commit answers every branch's descent test and first-parent line.
    std::vector<git_oid> other_tips;
    for (const BranchTip& branch : *tips)
        if (!git_oid_equal(&branch.tip, &commit)) other_tips.push_back(branch.tip);
    auto part = CommitDescendants::read(repo->get(), other_tips, commit);
    if (!part) return std::unexpected(part.error());

    CommitContext context;
    for (const BranchTip& branch : *tips) {
        if (git_oid_equal(&branch.tip, &commit)) {
            context.contained_in.push_back(branch.label);
            context.on_line_of.push_back(branch.label);
            continue;
        }
        auto contains = part->descends(branch.tip);
        if (!contains) return std::unexpected(contains.error());
        if (!*contains) continue;
        context.contained_in.push_back(branch.label);
        if (auto placed = place_on_branch(repo->get(), *part, context, branch); !placed)
            return std::unexpected(placed.error());
    }
    return context;
}

}  // namespace morvik::git
