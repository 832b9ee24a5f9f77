// Running the submodule steps of an align run.
#include "submodules/align_steps.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/read_head.hpp"
#include "git/changes/branch_upstream.hpp"
#include "git/changes/branches.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/commit.hpp"
#include "git/changes/stage.hpp"
#include "git/changes/tags.hpp"
#include "git/opening/open_repo.hpp"
#include "network/push.hpp"
#include "submodules/align_rows.hpp"
#include "submodules/align_texts.hpp"

namespace morvik::submodules {
namespace {

using equiv::git_command_line;

// The tip is the commit or descends from it; a failing test counts as no.
bool contains(git_repository* repo, const git_oid& tip, const git_oid& commit) {
    // libgit2 doesn't count a commit as its own descendant, so equality needs its own test.
    if (git_oid_equal(&tip, &commit)) return true;
    int rc = git_graph_descendant_of(repo, &tip, &commit);
    if (rc < 0) git_error_clear();
    return rc == 1;
}

// Both tagging and tag pushing take the name from here, so they agree on the trimmed form. A path
// without an item, a missing tag and a blank one all give the empty string, which callers read as
// no tag.
std::string tag_of(const AlignPlan& plan, const std::string& path) {
    const AlignItem* item = first_item(plan, path);
    return item ? trim(item->tag.value_or("")) : std::string{};
}

AlignStep checkout_chosen(AlignRun& run, const git::SubmoduleRow& row) {
    auto chosen = run.chosen.find(row.path);
    // A submodule without a chosen commit stays where it is; that counts as success, and the later
    // steps still run for it.
    if (chosen == run.chosen.end()) return {};
    const std::string id = short_id(chosen->second);
    run.progress(fmt::format("Checking out {} at {}…", row.path, id));
    // The checkout gets the full id; the short one serves only the progress text, the done list
    // and the shown command.
    auto checked = git::checkout_target(run.folder_of(row.path), git::CommitTarget{chosen->second});
    if (!checked) return align_fail(align_item_failure_text(row.path, checked.error()));
    // Added only after the checkout succeeded, because a later failure is worded with this list as
    // what had been done before it.
    run.done.push_back(fmt::format("{} checked out at {}", row.path, id));
    run.commands.push_back(git_command_line({"-C", row.path, "switch", "--detach", id}));
    return {};
}

// The branch of the combined commit at the submodule's HEAD: made there, or found there already.
AlignStep put_branch_at_head(AlignRun& run, const git::SubmoduleRow& row, git_repository* repo) {
    auto head = git::head_target(repo);
    if (!head) return align_fail(fmt::format("{} has no commit", row.path));
    if (auto tip = local_branch_tip(repo, run.branch)) {
        // An existing branch is usable only when its tip is HEAD. With any other tip, switching to
        // it would leave the commit that was just aligned, and the combined commit would get the
        // wrong parent.
        if (!git_oid_equal(&*tip, &*head))
            return align_fail(
                fmt::format("{} already has a branch {} elsewhere: its combined commit can't go on it",
                            row.path, run.branch));
        return {};
    }
    auto made = git::make_branch(run.folder_of(row.path), run.branch, git::oid_text(*head));
    if (!made) return align_fail(align_item_failure_text(row.path, made.error()));
    return {};
}

// Expects run.branch to exist at the submodule's HEAD already, which put_branch_at_head ensures,
// and moved to hold paths relative to the submodule. Any failing operation ends the step, so the
// done list, the commands and run.committed change only after the commit is made.
AlignStep commit_children(AlignRun& run, const git::SubmoduleRow& row,
                          const std::vector<std::string>& moved) {
    const std::string folder = run.folder_of(row.path);
    // Switching first puts the commit on the branch instead of on a detached HEAD. The branch
    // stands at HEAD, so the switch keeps the same commit.
    auto checked = git::checkout_target(folder, git::BranchTarget{run.branch});
    if (!checked) return align_fail(align_item_failure_text(row.path, checked.error()));
    auto staged = git::stage(folder, moved, git::no_clean_filter());
    if (!staged) return align_fail(align_item_failure_text(row.path, staged.error()));
    // The description is built from the moved paths, not taken from the plan's message: moved
    // paths "x" and "y" give "x, y recorded at their aligned commits."
    const std::string description =
        fmt::format("{} recorded at their aligned commits.", fmt::join(moved, ", "));
    auto made = git::commit(folder, run.summary, description, run.name, run.email);
    if (!made) return align_fail(align_item_failure_text(row.path, made.error()));
    run.progress(fmt::format("{}: combined commit {} on {}", row.path, short_id(*made), run.branch));
    run.done.push_back(fmt::format("{} got a combined commit on {}", row.path, run.branch));
    run.commands.push_back(git_command_line({"-C", row.path, "switch", "-c", run.branch}));
    run.commands.push_back(git_command_line({"-C", row.path, "commit", "-m", run.summary}));
    // Two later steps read this: moved_by_run, so that the enclosing submodule records the new
    // commit in turn, and branch_to_push, which may then publish the run's branch.
    run.committed.push_back(row.path);
    return {};
}

// Gives the submodule a combined commit when a direct child was moved by the run and now stands at
// a commit other than the one recorded. The children must have finished their own steps, since
// their checked-out commits are what gets recorded here.
AlignStep combine_children(AlignRun& run, const git::SubmoduleRow& row) {
    std::vector<std::string> inner;
    // Child paths are cut to be relative to this submodule: for row "libs/a", the child
    // "libs/a/deps/z" loses 7 characters and becomes "deps/z".
    for (const auto& child : collect_child_submodules(run.rows, row))
        inner.push_back(child.path.substr(row.path.size() + 1));
    const std::string folder = run.folder_of(row.path);
    std::vector<std::string> moved;
    {
        // The block releases the repository and tree handles before commit_children works on the
        // same folder by its path.
        auto repo = git::open_repo_at(folder);
        if (!repo) return align_fail(repo.error(), Wording::AsIs);
        auto tree = git::head_tree(repo->get());
        // The moved set is built anew for each row, so it includes the combined commits that
        // deeper rows got earlier in this run.
        moved = retain_moved_submodules(folder, tree, inner, row.path + "/", moved_by_run(run));
        // A submodule without children, or whose children stand where they are recorded, ends
        // here, before a branch is made in it.
        if (moved.empty()) return {};
        if (auto branch = put_branch_at_head(run, row, repo->get()); !branch) return branch;
    }
    return commit_children(run, row, moved);
}

AlignStep tag_submodule(AlignRun& run, const git::SubmoduleRow& row) {
    const std::string tag = tag_of(run.plan, row.path);
    if (tag.empty()) return {};
    // The tag goes on HEAD, so this must follow the checkout and the combined commit. The tag's
    // name also serves as its message.
    auto made = git::make_tag(run.folder_of(row.path), tag, "HEAD", tag, run.name, run.email);
    if (!made) return align_fail(align_item_failure_text(row.path, made.error()));
    run.done.push_back(fmt::format("{} tagged {}", row.path, tag));
    run.commands.push_back(git_command_line({"-C", row.path, "tag", "-a", tag, "-m", tag}));
    return {};
}

// Some remote-tracking branch of the submodule holds the commit.
std::expected<bool, AlignFailure> on_its_server(git_repository* repo, const git_oid& commit) {
    // Reads only the remote-tracking references held locally, so the answer is as fresh as the
    // last fetch or push and needs no network.
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_glob_new(&raw, repo, "refs/remotes/*"); rc < 0)
        return align_fail(git::take_git_error(rc).message, Wording::AsIs);
    git::ReferenceIterator refs{raw};
    for (;;) {
        git_reference* next = nullptr;
        int rc = git_reference_next(&next, refs.get());
        if (rc == GIT_ITEROVER) return false;
        if (rc < 0) return align_fail(git::take_git_error(rc).message, Wording::AsIs);
        git::Reference ref{next};
        const git_oid* target = git_reference_target(ref.get());
        // A symbolic reference such as origin/HEAD has no direct target and is passed over. A
        // branch whose tip is past the commit counts too, since its history holds the commit.
        if (target && contains(repo, *target, commit)) return true;
    }
}

// The first local branch that holds the commit and has an upstream, or, in a submodule that got
// its combined commit in this run, the run's branch, which is then published.
std::expected<std::optional<network::BranchPush>, AlignFailure> branch_to_push(AlignRun& run,
                                                                               const git::SubmoduleRow& row,
                                                                               git_repository* repo,
                                                                               const git_oid& commit) {
    // Relies on align_submodules having filled run.committed; without that entry, a branch that
    // has no upstream is never picked.
    const bool committed = std::ranges::find(run.committed, row.path) != run.committed.end();
    git_branch_iterator* raw = nullptr;
    if (int rc = git_branch_iterator_new(&raw, repo, GIT_BRANCH_LOCAL); rc < 0)
        return align_fail(git::take_git_error(rc).message, Wording::AsIs);
    git::BranchIterator branches{raw};
    for (;;) {
        git_reference* next = nullptr;
        git_branch_t type;
        int rc = git_branch_next(&next, &type, branches.get());
        if (rc == GIT_ITEROVER) return std::nullopt;
        if (rc < 0) return align_fail(git::take_git_error(rc).message, Wording::AsIs);
        git::Reference ref{next};
        const git_oid* tip = git_reference_target(ref.get());
        const char* name = nullptr;
        // Branches without a direct target, with an unreadable name or without the commit in their
        // history are skipped, and the error one of them may have left is cleared. They don't fail
        // the push.
        if (!tip || git_branch_name(&name, ref.get()) < 0 || !contains(repo, *tip, commit)) {
            git_error_clear();
            continue;
        }
        // The upstream is asked first, so the run's own branch goes to its configured remote when
        // it has one. Only without an upstream does the next test send it to "origin" under its
        // own name.
        if (auto upstream = git::configured_upstream(repo, name))
            return network::BranchPush{name, upstream->remote, upstream->remote_branch, false, std::nullopt};
        if (committed && name == run.branch)
            return network::BranchPush{name, "origin", name, true, std::nullopt};
    }
}

// The push reports its commands as run inside the submodule; they are rewritten so that the list
// can be followed from the top repository.
void add_scoped(AlignRun& run, const std::string& path, const std::vector<std::string>& lines) {
    const std::string prefix = network::network_prefix(run.access.settings);
    for (const auto& line : lines) run.commands.push_back(scope_command_to_submodule(line, path, prefix));
}

// What goes out of one submodule: a branch, or nothing when its server has its HEAD already.
struct SubmodulePush {
    std::optional<network::BranchPush> branch;
};

// None: HEAD cannot be read, and the submodule is passed over, its tag too.
std::expected<std::optional<SubmodulePush>, AlignFailure> plan_submodule_push(AlignRun& run,
                                                                              const git::SubmoduleRow& row) {
    auto repo = git::open_repo_at(run.folder_of(row.path));
    if (!repo) return align_fail(repo.error(), Wording::AsIs);
    auto head = git::head_target(repo->get());
    if (!head) return std::nullopt;
    auto known = on_its_server(repo->get(), *head);
    if (!known) return std::unexpected(known.error());
    // An empty SubmodulePush differs from nullopt: no branch needs to go out, but the caller still
    // pushes the tag.
    if (*known) return SubmodulePush{};
    auto picked = branch_to_push(run, row, repo->get(), *head);
    if (!picked) return std::unexpected(picked.error());
    // The outer result holds a listing error, the inner optional a missing branch. With no branch
    // to carry HEAD the run stops, since the enclosing repository would record a commit that
    // others couldn't fetch.
    if (!*picked)
        return align_fail(fmt::format(
            "{} at {} isn't on its server and on no branch that tracks one: push it from there first",
            row.path, short_id(git::oid_text(*head))));
    return SubmodulePush{std::move(*picked)};
}

AlignStep push_submodule_branch(AlignRun& run, const git::SubmoduleRow& row,
                                const network::BranchPush& push) {
    run.progress(fmt::format("Pushing {} ({})…", row.path, push.branch));
    auto pushed = network::push_branch(run.folder_of(row.path), push, run.access);
    if (!pushed) return align_fail(align_item_failure_text(row.path, pushed.error()));
    run.done.push_back(fmt::format("{} pushed {}", row.path, push.branch));
    add_scoped(run, row.path, pushed->commands);
    return {};
}

AlignStep push_submodule_tag(AlignRun& run, const git::SubmoduleRow& row) {
    const AlignItem* item = first_item(run.plan, row.path);
    const std::string tag = tag_of(run.plan, row.path);
    // Goes on only with an item for the path, its push_tag set and a tag that isn't blank. The
    // plan's own push switch is tested earlier, by push_submodules.
    if (!item || !item->push_tag || tag.empty()) return {};
    run.progress(fmt::format("Pushing {}'s tag {}…", row.path, tag));
    auto pushed = network::push_align_tag(run.folder_of(row.path), tag, run.access);
    if (!pushed) return align_fail(align_item_failure_text(row.path, pushed.error()));
    run.done.push_back(fmt::format("{} pushed tag {}", row.path, tag));
    add_scoped(run, row.path, pushed->outcome.commands);
    return {};
}

}  // namespace

// The pointer goes into plan.items, so it is valid only while the plan lives and its items stay
// unchanged. When a path is listed twice, the first item decides.
const AlignItem* first_item(const AlignPlan& plan, const std::string& path) {
    auto found = std::ranges::find(plan.items, path, &AlignItem::path);
    return found == plan.items.end() ? nullptr : &*found;
}

std::set<std::string> moved_by_run(const AlignRun& run) {
    std::set<std::string> moved(run.committed.begin(), run.committed.end());
    // This takes in chosen submodules whose checkout is still to come. Going deepest first makes
    // that harmless, as a row asks only about its children, which are done by then.
    for (const auto& [path, id] : run.chosen) moved.insert(path);
    return moved;
}

// The order of the three steps matters: the checkout sets HEAD, the combined commit builds on it,
// and the tag marks the result. The first failure ends the run and leaves earlier steps in place,
// listed in run.done.
AlignStep align_submodules(AlignRun& run) {
    for (const auto& row : sort_submodules_deepest_first(run.rows)) {
        if (auto step = checkout_chosen(run, row); !step) return step;
        if (auto step = combine_children(run, row); !step) return step;
        if (auto step = tag_submodule(run, row); !step) return step;
    }
    return {};
}

AlignStep push_submodules(AlignRun& run) {
    if (!run.plan.push) return {};
    // Deepest first here too, so that a commit is on its server before the push of an enclosing
    // submodule that records it.
    for (const auto& row : sort_submodules_deepest_first(run.rows)) {
        auto planned = plan_submodule_push(run, row);
        if (!planned) return std::unexpected(planned.error());
        if (!*planned) continue;
        // The branch goes before the tag, and a failed branch push returns before the tag is
        // tried.
        if ((*planned)->branch)
            if (auto step = push_submodule_branch(run, row, *(*planned)->branch); !step) return step;
        if (auto step = push_submodule_tag(run, row); !step) return step;
    }
    return {};
}

}  // namespace morvik::submodules
