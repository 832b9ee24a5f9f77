// Running an align plan from its checks to its last combined commit.
#include "submodules/run_align_plan.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/count_noun.hpp"
#include "equiv/git_command_line.hpp"
#include "git/changes/branch_upstream.hpp"
#include "git/changes/branches.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/commit.hpp"
#include "git/changes/stage.hpp"
#include "git/changes/tags.hpp"
#include "git/opening/open_repo.hpp"
#include "network/push.hpp"
#include "submodules/align_checks.hpp"
#include "submodules/align_rows.hpp"
#include "submodules/align_steps.hpp"
#include "submodules/align_texts.hpp"

namespace morvik::submodules {
namespace {

using equiv::git_command_line;

// Carries what commit_repository made to the push step and to the closing message. `tag` is filled
// in only after the tag exists, so an unset one tells push_repository that there is no tag to
// send.
struct RepositoryCommit {
    std::string short_id;
    // The number of submodule paths staged for the commit, as paths_to_record kept them, not the
    // number of rows in the run.
    std::size_t recorded = 0;
    std::optional<std::string> tag;
};

// Does nothing when the target branch is already the current one. Otherwise the branch starts at
// HEAD, so the recorded submodule commits that paths_to_record compares with are the same before
// and after the switch.
AlignStep switch_to_new_branch(AlignRun& run) {
    if (run.branch == run.current_branch) return {};
    auto made = git::make_branch(run.path, run.branch, "HEAD");
    if (!made) return align_fail(made.error());
    auto checked = git::checkout_target(run.path, git::BranchTarget{run.branch});
    if (!checked) return align_fail(checked.error());
    // Added only once both calls succeeded, as the one command that creates and switches together.
    run.commands.push_back(git_command_line({"switch", "-c", run.branch}));
    return {};
}

// The top-level submodules this run moved (chosen, or given a combined commit) whose checkout is
// not what HEAD records.
std::expected<std::vector<std::string>, AlignFailure> paths_to_record(const AlignRun& run) {
    std::vector<std::string> top_level;
    // Only depth 1 counts here: the commit of a nested submodule is recorded by the submodule
    // around it, not by this repository.
    for (const auto& row : run.rows)
        if (row.depth == 1) top_level.push_back(row.path);
    auto repo = git::open_repo_at(run.path);
    if (!repo) return align_fail(repo.error(), Wording::AsIs);
    auto kept =
        retain_moved_submodules(run.path, git::head_tree(repo->get()), top_level, "", moved_by_run(run));
    // Stops before anything is staged, so the run doesn't go on to a commit that records no
    // submodule.
    if (kept.empty())
        return align_fail("nothing to record: every submodule is at the commit this repository records");
    return kept;
}

// The order matters: the branch is switched first so that the commit lands on it, and the paths
// are worked out before staging because they are exactly what gets staged. The tag comes last
// because it points at HEAD, which is the new commit by then.
std::expected<RepositoryCommit, AlignFailure> commit_repository(AlignRun& run) {
    run.progress("Committing the repository…");
    if (auto branch = switch_to_new_branch(run); !branch) return std::unexpected(branch.error());
    auto kept = paths_to_record(run);
    if (!kept) return std::unexpected(kept.error());
    auto staged = git::stage(run.path, *kept, git::no_clean_filter());
    if (!staged) return align_fail(staged.error());
    auto made = git::commit(run.path, run.summary, run.description, run.name, run.email);
    if (!made) return align_fail(made.error());
    // Both lines wait until staging and commit have succeeded, so the list doesn't show a commit
    // that wasn't made.
    run.commands.push_back(equiv::git_command_with_paths({"add"}, *kept));
    run.commands.push_back(git_command_line({"commit", "-m", run.summary}));
    RepositoryCommit result{short_id(*made), kept->size(), std::nullopt};
    // A plan without a tag gives "" here, and the result goes back with its tag unset.
    const std::string tag = trim(run.plan.tag.value_or(""));
    if (tag.empty()) return result;
    // The commit stays whatever happens to its tag.
    auto tagged = git::make_tag(run.path, tag, "HEAD", tag, run.name, run.email);
    if (!tagged)
        return align_fail(fmt::format("Committed {} on {}, but its tag {} wasn't made: {}", result.short_id,
                                      run.branch, tag, tagged.error()),
                          Wording::AsIs);
    run.commands.push_back(git_command_line({"tag", "-a", tag, "-m", tag}));
    result.tag = tag;
    return result;
}

// Where the branch goes: its upstream when it has one, else origin under its own name, which then
// becomes its upstream.
network::BranchPush repository_push(const AlignRun& run) {
    // A local branch "work" that tracks "main" on "server" gives {work, server, main, false}. A
    // repository that can't be opened falls through to the origin default, which is why
    // push_repository tests the opening first.
    if (auto repo = git::open_repo_at(run.path))
        if (auto upstream = git::configured_upstream(repo->get(), run.branch))
            return network::BranchPush{run.branch, upstream->remote, upstream->remote_branch, false,
                                       std::nullopt};
    return network::BranchPush{run.branch, "origin", run.branch, true, std::nullopt};
}

// Sends the branch first and then the tag, which needs both a tag made by this run and the plan's
// push_tag. By now the commit exists, so the push failures name it.
AlignStep push_repository(AlignRun& run, const RepositoryCommit& made) {
    run.progress(fmt::format("Pushing {}…", run.branch));
    // Opened only to report the error: repository_push has no way to return one and would answer
    // with origin instead.
    if (auto repo = git::open_repo_at(run.path); !repo) return align_fail(repo.error(), Wording::AsIs);
    auto pushed = network::push_branch(run.path, repository_push(run), run.access);
    if (!pushed)
        return align_fail(fmt::format("Committed {} on {}, but its push failed: {}", made.short_id,
                                      run.branch, pushed.error()),
                          Wording::AsIs);
    run.commands.insert(run.commands.end(), pushed->commands.begin(), pushed->commands.end());
    if (!made.tag || !run.plan.push_tag) return {};
    auto tag = network::push_align_tag(run.path, *made.tag, run.access);
    if (!tag)
        return align_fail(fmt::format("Committed and pushed {} on {}, but its tag's push failed: {}",
                                      made.short_id, run.branch, tag.error()),
                          Wording::AsIs);
    run.commands.insert(run.commands.end(), tag->outcome.commands.begin(), tag->outcome.commands.end());
    return {};
}

// A text marked AsIs is already a complete message; any other gets the steps in run.done worded
// around it.
std::string answer_of(const AlignFailure& failure, const AlignRun& run) {
    if (failure.wording == Wording::AsIs) return failure.text;
    return align_failure_text(failure.text, run.done);
}

}  // namespace

// Each step runs only when the one before it succeeded. Submodules are pushed before
// commit_repository, so a failed submodule push ends the run while this repository has no new
// commit.
Result<equiv::Outcome> run_align_plan(const std::string& path, const AlignPlan& plan,
                                      network::RemoteAccess& access,
                                      const std::function<void(std::string)>& progress) {
    AlignRun run{path, plan, access, progress};
    // The check's text goes out directly, without answer_of, because no step has run that it could
    // list.
    if (auto checked = check_align_plan(run); !checked) return fail(checked.error().text);
    if (auto step = align_submodules(run); !step) return fail(answer_of(step.error(), run));
    if (auto step = push_submodules(run); !step) return fail(answer_of(step.error(), run));
    auto made = commit_repository(run);
    if (!made) return fail(answer_of(made.error(), run));
    std::string message = fmt::format(
        "Aligned {} on {} in {}", equiv::count_noun(made->recorded, "submodule"), run.branch, made->short_id);
    if (made->tag) message += fmt::format(", tagged {}", *made->tag);
    if (plan.push) {
        // No answer_of is needed, since each failure push_repository returns is marked AsIs.
        if (auto pushed = push_repository(run, *made); !pushed) return fail(pushed.error().text);
        message += ", everything pushed";
    }
    // The full stop is added last because the tag and push parts are optional, as in "… in
    // 1a2b3c4, tagged v2, everything pushed."
    return equiv::Outcome{message + ".", std::move(run.commands)};
}

}  // namespace morvik::submodules
