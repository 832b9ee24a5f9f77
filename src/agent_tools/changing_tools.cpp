// The changing tools: staging, commits, picks and merges, branches, tags, stashes, discarding
// and worktrees, run under the repository's claim.
#include "agent_tools/changing_tools.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agent_tools/changing_tool_run.hpp"
#include "agent_tools/discard_preview.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/worktree_tools.hpp"
#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/changes/branches.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/commit.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/merge.hpp"
#include "git/changes/pick_commit.hpp"
#include "git/changes/stage.hpp"
#include "git/changes/tags.hpp"
#include "git/stashes/stash.hpp"
#include "git/stashes/stash_list.hpp"
#include "git/work_tree/working_changes.hpp"
#include "lfs/clean_to_pointer.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

using PathsOperation = Result<equiv::Outcome> (*)(const std::string& folder,
                                                  const std::vector<std::string>& paths);

// The folder and paths are settled before run_changing_tool claims the repository, so a bad call
// fails without waiting for a busy one. The operation is a plain function pointer: git::unstage
// fits as it is, and a lambda passed here must have no captures.
Result<Json> paths_tool(const AgentHost& host, const Json& arguments, const std::string& tool,
                        PathsOperation operation) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto paths = paths_argument(arguments);
    if (!paths) return fail(paths.error());
    return run_changing_tool(host, *repo, tool, {},
                             [&](const std::string& folder) { return operation(folder, *paths); });
}

// The unchanged case is tested first, so staying put is not reported as a switch. The requested
// name differs from the branch when a remote one was asked for: "origin/topic" may give "Switched
// to a new branch topic, tracking origin/topic."
std::string switch_message(const git::CheckoutOutcome& outcome, const std::string& requested) {
    const std::string branch = outcome.branch.value_or("");
    if (outcome.unchanged) return fmt::format("Already on {}.", branch);
    if (outcome.created) return fmt::format("Switched to a new branch {}, tracking {}.", branch, requested);
    return fmt::format("Switched to {}.", branch);
}

// The local branch of that name first; when there is none, the remote branch (origin/x), which
// makes a local branch tracking it.
Result<equiv::Outcome> switch_to(const std::string& folder, const std::string& branch) {
    auto switched = git::checkout_target(folder, git::BranchTarget{branch});
    // The fallback hangs on the start of the error text, so rewording it in git::checkout_target
    // would end the search for remote branches. Other failures of the local attempt are returned
    // as they are, and when both attempts fail the caller sees the remote one's error.
    if (!switched && switched.error().starts_with("no such branch"))
        switched = git::checkout_target(folder, git::RemoteTarget{branch});
    if (!switched) return fail(switched.error());
    return equiv::Outcome{switch_message(*switched, branch), switched->commands};
}

using PickOperation = Result<equiv::Outcome> (*)(const std::string& folder, const std::string& id,
                                                 const std::string& author_name,
                                                 const std::string& author_email);

// cherry_pick and revert: one commit onto the checked-out branch, its previous position kept.
Result<Json> pick_tool(const AgentHost& host, const Json& arguments, const std::string& tool,
                       PickOperation operation) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto commit = required_text_argument(arguments, "commit");
    if (!commit) return fail(commit.error());
    // Checked ahead of the run, so a repository without an identity is refused before a backup
    // reference is made.
    auto identity = require_identity(host, *repo);
    if (!identity) return fail(identity.error());
    return run_changing_tool(host, *repo, tool, {BackupRequest::Kind::Current, {}},
                             [&](const std::string& folder) {
                                 return operation(folder, *commit, identity->name, identity->email);
                             });
}

}  // namespace

Result<Json> stage(const AgentHost& host, const Json& arguments) {
    // Without captures this lambda converts to PathsOperation; it exists to supply the filter that
    // git::stage takes as a third argument.
    auto through_lfs = [](const std::string& folder, const std::vector<std::string>& paths) {
        return git::stage(folder, paths, lfs::lfs_clean_filter());
    };
    return paths_tool(host, arguments, "stage", through_lfs);
}

Result<Json> unstage(const AgentHost& host, const Json& arguments) {
    return paths_tool(host, arguments, "unstage", git::unstage);
}

Result<Json> commit(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto summary = required_text_argument(arguments, "summary");
    if (!summary) return fail(summary.error());
    const std::string description = optional_text_argument(arguments, "description").value_or("");
    auto identity = require_identity(host, *repo);
    if (!identity) return fail(identity.error());
    // Placed after the summary and identity checks, so a call that lacks either ends before this
    // step; an error here ends the tool with nothing committed.
    if (auto checked = fetch_before_change(host, *repo, "committed"); !checked) return fail(checked.error());
    const BackupRequest backup{BackupRequest::Kind::Current, {}};
    return run_changing_tool(
        host, *repo, "commit", backup, [&](const std::string& folder) -> Result<equiv::Outcome> {
            auto id = git::commit(folder, *summary, description, identity->name, identity->email);
            if (!id) return fail(id.error());
            // The command line does more than inform: run_with_backup takes an empty list to mean
            // that nothing changed and would delete the backup. The message shows the first seven
            // characters of the id.
            return equiv::Outcome{
                fmt::format("Committed {} \"{}\".", id->substr(0, 7), *summary),
                {git::commit_commands(*summary, description, identity->name, identity->email)}};
        });
}

Result<Json> discard_changes(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    // Stays unset when no paths are given, which is kept apart from an empty list all the way to
    // git::discard_paths.
    std::optional<std::vector<std::string>> requested;
    if (arguments.is_object() && arguments.contains("paths") && arguments["paths"].is_array())
        requested = collect_json_strings(arguments["paths"]);
    auto changes = git::working_changes(repo->path);
    if (!changes) return fail(changes.error());
    const auto candidates = discard_candidates(*changes, requested);
    // Ends the call before the dialog, so the user is not asked to approve a discard that would do
    // nothing.
    if (candidates.empty()) return fail("nothing to discard there: those files have no uncommitted changes");
    const std::string message = fmt::format(
        "{} asks to discard changes in {}:\n\n{}\n\nThey go back to the last commit; what goes is kept 30 "
        "days in "
        "Kept.",
        current_agent_name(), repo->place, discard_preview_text(candidates));
    // The question comes before the claim is taken, so the repository is not held while the dialog
    // waits for an answer. A refusal ends the tool with nothing discarded.
    if (auto asked = ask_user_approval(host, *repo, "discard_changes", "Discard requested by an agent",
                                       message, "Discard", "discarded");
        !asked)
        return fail(asked.error());
    std::optional<std::vector<std::string>> paths;
    // With a request, the operation gets the paths of the candidates shown in the dialog and not
    // the raw argument. If "a.txt" and "b.txt" are asked for and the candidates hold just "a.txt",
    // that one path is passed on. Without a request the list stays unset.
    if (requested) {
        paths.emplace();
        for (const auto& candidate : candidates) paths->push_back(candidate.path);
    }
    return run_changing_tool(host, *repo, "discard_changes", {},
                             [&](const std::string& folder) { return git::discard_paths(folder, paths); });
}

Result<Json> create_branch(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto name = required_text_argument(arguments, "name");
    if (!name) return fail(name.error());
    // Without a start point the branch begins at the checked-out commit.
    const std::string at = optional_text_argument(arguments, "at").value_or("HEAD");
    return run_changing_tool(host, *repo, "create_branch", {},
                             [&](const std::string& folder) -> Result<equiv::Outcome> {
                                 auto made = git::make_branch(folder, *name, at);
                                 if (!made) return fail(made.error());
                                 // The message and command use the name make_branch answered, not
                                 // the argument, so they agree with the branch that exists. For
                                 // "topic" without a start point the command's arguments are
                                 // branch, topic and HEAD.
                                 return equiv::Outcome{fmt::format("Created branch {}.", *made),
                                                       {equiv::git_command_line({"branch", *made, at})}};
                             });
}

Result<Json> switch_branch(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto branch = required_text_argument(arguments, "branch");
    if (!branch) return fail(branch.error());
    // Both attempts of switch_to run inside one claim, so no other claimed work comes between the
    // local and the remote try.
    return run_changing_tool(host, *repo, "switch_branch", {},
                             [&](const std::string& folder) { return switch_to(folder, *branch); });
}

Result<Json> create_tag(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto name = required_text_argument(arguments, "name");
    if (!name) return fail(name.error());
    const std::string at = optional_text_argument(arguments, "at").value_or("HEAD");
    std::string message;
    if (arguments.is_object() && arguments.contains("message") && arguments["message"].is_string())
        message = arguments["message"].get<std::string>();
    // Trimming decides the kind of tag but does not alter the message, which goes to make_tag as
    // it was sent. A message of blanks counts as none: no identity is demanded and the answer says
    // "tag".
    const bool annotated = !trim(message).empty();
    // Keeps an empty name and e-mail for a plain tag, so one can be made in a repository whose
    // identity is not set.
    Identity tagger;
    if (annotated) {
        auto identity = require_identity(host, *repo);
        if (!identity) return fail(identity.error());
        tagger = *identity;
    }
    return run_changing_tool(
        host, *repo, "create_tag", {}, [&](const std::string& folder) -> Result<equiv::Outcome> {
            auto made = git::make_tag(folder, *name, at, message, tagger.name, tagger.email);
            if (!made) return fail(made.error());
            return equiv::Outcome{
                fmt::format("Created {} {} at {}.", annotated ? "annotated tag" : "tag", *made, at),
                {git::tag_commands(*made, at, message, tagger.name, tagger.email)}};
        });
}

Result<Json> cherry_pick(const AgentHost& host, const Json& arguments) {
    return pick_tool(host, arguments, "cherry_pick", git::pick_commit);
}

Result<Json> revert(const AgentHost& host, const Json& arguments) {
    return pick_tool(host, arguments, "revert", git::revert);
}

Result<Json> merge(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto source = required_text_argument(arguments, "source");
    if (!source) return fail(source.error());
    const auto into = optional_text_argument(arguments, "into");
    auto identity = require_identity(host, *repo);
    if (!identity) return fail(identity.error());
    // The backup has to cover the branch that receives the merge. With into set to "main" that is
    // main, even while another branch is checked out; without it, it is the current branch.
    const BackupRequest backup = into ? BackupRequest{BackupRequest::Kind::Branch, *into}
                                      : BackupRequest{BackupRequest::Kind::Current, {}};
    const git::MergeRequest request{
        into, *source, identity->name, identity->email, false, host.merge_commit_preference(*repo)};
    return run_changing_tool(host, *repo, "merge", backup,
                             [&](const std::string& folder) { return git::merge(folder, request); });
}

Result<Json> stash(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    const std::string message = optional_text_argument(arguments, "message").value_or("");
    // Untracked files go into the stash unless the caller sends false.
    const bool untracked = boolean_argument(arguments, "include_untracked").value_or(true);
    // Signed as the profile's identity when it has one, else as the program.
    const Identity signer = host.profile_identity(*repo).value_or(Identity{});
    return run_changing_tool(host, *repo, "stash", {}, [&](const std::string& folder) {
        return git::stash(folder, message,
                          untracked ? git::StashUntracked::Included : git::StashUntracked::Left, signer.name,
                          signer.email, lfs::lfs_clean_filter());
    });
}

Result<Json> stash_apply(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    const auto index = non_negative_argument(arguments, "index");
    // Tests for presence, not value, so index 0, the newest stash, is accepted.
    if (!index) return fail("index is required");
    // Unless pop is asked for, the stash stays in the list after it is applied.
    const bool pop = boolean_argument(arguments, "pop").value_or(false);
    return run_changing_tool(host, *repo, "stash_apply", {}, [&](const std::string& folder) {
        return git::apply_stash(folder, *index, pop ? git::StashApply::Pop : git::StashApply::Keep);
    });
}

Result<Json> stash_drop(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    const auto index = non_negative_argument(arguments, "index");
    if (!index) return fail("index is required");
    // The list serves two ends before anything is dropped: it proves that the index exists and
    // supplies the stash's message for the dialog.
    auto stashes = git::list_stashes(repo->path);
    if (!stashes) return fail(stashes.error());
    // Matches the index stored in the entry, so the lookup does not depend on the order of the
    // list.
    auto found = std::ranges::find_if(*stashes, [&](const auto& entry) { return entry.index == *index; });
    // Doubled braces print as literal ones in fmt, so index 2 gives "no stash@{2}"; the dialog
    // text below uses the same form.
    if (found == stashes->end()) return fail(fmt::format("no stash@{{{}}}", *index));
    const std::string message =
        fmt::format("{} asks to drop a stash in {}:\n\nstash@{{{}}}: {} (kept 30 days as a backup ref)",
                    current_agent_name(), repo->place, *index, found->message);
    // As with discarding, the user answers before the repository is claimed, and a refusal returns
    // before git::drop_stash can run.
    if (auto asked = ask_user_approval(host, *repo, "stash_drop", "Drop requested by an agent", message,
                                       "Drop", "dropped");
        !asked)
        return fail(asked.error());
    return run_changing_tool(host, *repo, "stash_drop", {},
                             [&](const std::string& folder) { return git::drop_stash(folder, *index); });
}

}  // namespace morvik::agent_tools
