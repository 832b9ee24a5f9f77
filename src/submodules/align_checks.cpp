// Checking an align plan against the repositories before anything changes.
#include "submodules/align_checks.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/resolve_commit_id.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/ref_names.hpp"
#include "git/work_tree/read_submodules.hpp"
#include "git/work_tree/working_changes.hpp"
#include "submodules/align_rows.hpp"
#include "submodules/align_texts.hpp"

namespace morvik::submodules {
namespace {

// Checks an align plan in a fixed order and stops at the first refusal, whose text is passed on as
// it stands. Each check leaves what it worked out in the shared AlignRun: trimmed identity, split
// message, branches, submodule rows and resolved commits. A refused run can therefore be partly
// filled. The repositories are only read here.
AlignStep refuse(std::string text) {
    return align_fail(std::move(text), Wording::AsIs);
}

// Every failed lookup counts as absent, and libgit2's stored error is cleared because absence is
// the expected answer here. The name must be the full one, such as "refs/tags/v1".
bool has_reference(git_repository* repo, const std::string& name) {
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, name.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    git::Reference found{raw};
    return true;
}

// Answers nothing for a branch without commits, where git_repository_head fails, and for a
// detached HEAD, which resolves to a reference that is no branch. check_repository refuses both
// alike.
std::optional<std::string> checked_out_branch(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Reference head{raw};
    if (!git_reference_is_branch(head.get())) return std::nullopt;
    return git::branch_name_of(std::move(head));
}

// Trimming comes before the empty test, so a name or email of blanks alone is refused too.
AlignStep check_message(AlignRun& run) {
    run.name = trim(run.plan.author_name);
    run.email = trim(run.plan.author_email);
    if (run.name.empty() || run.email.empty())
        return refuse("no commit identity: set a name and email on the profile");
    auto parts = split_align_message(run.plan.message);
    if (parts.summary.empty()) return refuse("the commit message must not be empty");
    run.summary = std::move(parts.summary);
    run.description = std::move(parts.description);
    return {};
}

AlignStep check_repository(AlignRun& run) {
    auto repo = git::open_repo_at(run.path);
    if (!repo) return refuse(repo.error());
    auto current = checked_out_branch(repo->get());
    if (!current) return refuse("check out a branch in the repository first: the commit goes on it");
    run.current_branch = *current;
    run.branch = *current;
    // With main checked out, a null or blank new_branch leaves both branch fields at main.
    // Otherwise branch takes the checked name while current_branch stays main, and a local branch
    // that already has that name is refused.
    if (const std::string wanted = trim(run.plan.new_branch.value_or("")); !wanted.empty()) {
        auto name = git::check_ref_name(git::RefKind::Branch, wanted);
        if (!name) return refuse(name.error());
        if (local_branch_tip(repo->get(), *name))
            return refuse(fmt::format("a branch named {} already exists", *name));
        run.branch = *name;
    }
    auto changes = git::working_changes(run.path);
    if (!changes) return refuse(changes.error());
    // Only staged entries refuse the plan at this point; unstaged changes in the repository pass.
    if (!changes->staged.empty())
        return refuse(
            "the repository has staged changes: commit or unstage them first, so they don't go into this "
            "commit");
    return {};
}

// Only these two states refuse; a row in any other state passes.
AlignStep check_state(const git::SubmoduleRow& row) {
    if (row.state == git::kChanged)
        return refuse(
            fmt::format("{} has changes of its own: commit, stash or discard them in it first", row.path));
    if (row.state == git::kNotSetUp)
        return refuse(fmt::format("{} isn't set up here: Update it first", row.path));
    return {};
}

AlignStep check_item(AlignRun& run, const AlignItem& item) {
    const git::SubmoduleRow* row = git::find_row(run.rows, item.path);
    if (!row) return refuse(fmt::format("{} isn't a submodule here", item.path));
    // The state is checked before the submodule's repository is opened, so one that isn't set up
    // gets this text rather than an error from opening it.
    if (auto state = check_state(*row); !state) return state;
    // The commit is looked up in the submodule's own repository and kept as the text of its full
    // id, under the item's path. An item without a commit adds no entry to chosen.
    if (item.commit) {
        auto repo = git::open_repo_at(run.folder_of(item.path));
        if (!repo) return refuse(repo.error());
        auto commit = git::resolve_commit_id(repo->get(), *item.commit);
        if (!commit) return refuse(fmt::format("{} has no commit {}", item.path, *item.commit));
        run.chosen[item.path] = git::oid_text(*git_commit_id(commit->get()));
    }
    // A null or blank tag means none is wanted. The tag is independent of the commit, so an item
    // may carry either, both or neither.
    if (const std::string tag = trim(item.tag.value_or("")); !tag.empty()) {
        auto repo = git::open_repo_at(run.folder_of(item.path));
        if (!repo) return refuse(repo.error());
        auto name = git::check_ref_name(git::RefKind::Tag, tag);
        if (!name) return refuse(name.error());
        if (has_reference(repo->get(), "refs/tags/" + *name))
            return refuse(fmt::format("{} already has a tag {}", item.path, *name));
    }
    return {};
}

// A submodule that encloses others may get a combined commit whether the plan names it or not:
// what is already staged or changed in it must not go into that commit.
AlignStep check_enclosing(const AlignRun& run) {
    // The state is already known to be kChanged, so check_state is called for its refusal text. An
    // enclosing submodule that isn't set up passes here and is refused only when the plan names
    // it.
    for (const auto& row : run.rows)
        if (encloses_any(run.rows, row) && row.state == git::kChanged) return check_state(row);
    return {};
}

// This is the tag for the enclosing repository itself, apart from the items' tags. Looking under
// refs/tags/ means a branch of the same name is no conflict.
AlignStep check_repository_tag(const AlignRun& run) {
    const std::string tag = trim(run.plan.tag.value_or(""));
    if (tag.empty()) return {};
    auto name = git::check_ref_name(git::RefKind::Tag, tag);
    if (!name) return refuse(name.error());
    auto repo = git::open_repo_at(run.path);
    if (!repo) return refuse(repo.error());
    if (has_reference(repo->get(), "refs/tags/" + *name))
        return refuse(fmt::format("the repository already has a tag {}", *name));
    return {};
}

}  // namespace

AlignStep check_align_plan(AlignRun& run) {
    if (auto checked = check_message(run); !checked) return checked;
    if (auto checked = check_repository(run); !checked) return checked;
    auto rows = git::list_submodules(run.path);
    if (!rows) return refuse(rows.error());
    // The rows must be stored before the loop, since check_item and check_enclosing both look
    // submodules up in run.rows.
    run.rows = std::move(*rows);
    for (const auto& item : run.plan.items)
        if (auto checked = check_item(run, item); !checked) return checked;
    if (auto checked = check_enclosing(run); !checked) return checked;
    return check_repository_tag(run);
}

}  // namespace morvik::submodules
