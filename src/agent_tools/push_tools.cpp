// The push tools: a branch or a tag to origin, after a look at origin and the user's approval of
// exactly what goes out.
#include "agent_tools/push_tools.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "git/snapshot/snapshot.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

// The branch's name on origin, and whether it already tracks a branch there.
struct PushTarget {
    // The local name, already found among the snapshot's branches.
    std::string branch;
    // The name without "origin/"; it can differ from the local name when the upstream does.
    std::string remote_branch;
    // Stays false for an upstream on another remote, not just for a missing one.
    bool tracks_origin = false;
};

// Takes the named branch or else the current one, and checks that it exists locally before
// anything contacts origin.
Result<PushTarget> push_target(const git::RepoSnapshot& snapshot, const Json& arguments) {
    auto branch = optional_text_argument(arguments, "branch");
    if (!branch) branch = snapshot.current_branch;
    if (!branch) return fail("nothing is checked out (a detached HEAD): name the branch to push");
    auto found = std::ranges::find_if(snapshot.branches, [&](const auto& b) { return b.name == *branch; });
    if (found == snapshot.branches.end()) return fail(fmt::format("no such branch: {}", *branch));
    // The 7 characters cut off are "origin/", so an upstream "origin/feature/x" gives "feature/x";
    // slashes in the branch name itself survive.
    if (found->upstream && found->upstream->starts_with("origin/"))
        return PushTarget{*branch, found->upstream->substr(7), true};
    // Without an upstream on origin the push goes to the same name there, and push may then set
    // the upstream.
    return PushTarget{*branch, *branch, false};
}

Status ask_push_approval(const AgentHost& host, const AgentRepo& repo, const std::string& tool,
                         const std::string& details) {
    return ask_user_approval(
        host, repo, tool, "Push requested by an agent",
        fmt::format("{} asks to push in {}:\n\n{}", current_agent_name(), repo.place, details), "Push",
        "pushed");
}

}  // namespace

// Expects the outcome of a job that has already succeeded: callers return a failed job's error
// first, so failures are not recorded here.
Json job_tool_result(const AgentHost& host, const AgentRepo& repo, const std::string& tool,
                     const equiv::Outcome& outcome) {
    host.record_agent_activity(
        repo, Json{{"tool", tool}, {"message", outcome.message}, {"commands", outcome.commands}});
    return Json{{"message", outcome.message}, {"commands", outcome.commands}};
}

// Builds only text and asks nothing. The count in the sentence is the full number of commits,
// while the lines below it may cover just part of them.
std::string push_details(const git::PushCommits& commits, bool set_upstream) {
    const std::string remote_ref = fmt::format("{}/{}", commits.remote, commits.remote_branch);
    const std::string count = commit_count_text(commits.count);
    std::string text = commits.first_push
                           ? fmt::format("Publish {} to {} as a new branch {}: {}.", commits.branch,
                                         commits.remote, commits.remote_branch, count)
                           : fmt::format("Push {} from {} to {}.", count, commits.branch, remote_ref);
    if (set_upstream) text += fmt::format(" {} will track {}.", commits.branch, remote_ref);
    for (const auto& line : commits.lines) text += fmt::format("\n  {}", line);
    // The comparison keeps the subtraction above zero: a count of 12 with 10 lines adds "… and 2
    // more", and equal numbers add nothing.
    if (commits.count > commits.lines.size())
        text += fmt::format("\n  \u2026 and {} more", commits.count - commits.lines.size());
    return text;
}

// Works from the local snapshot to the target, then checks origin, compares, asks the user and
// only then starts the job. Each step returns its error at once, so nothing is pushed unless all
// the earlier ones passed.
Result<Json> push(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto snapshot = git::snapshot_repository(repo->path, nullptr);
    if (!snapshot) return fail(snapshot.error());
    auto target = push_target(*snapshot, arguments);
    if (!target) return fail(target.error());
    // Setting the upstream is the default when the argument is absent. A branch that already
    // tracks origin is left as it is, even if the argument is true.
    const bool set_upstream =
        !target->tracks_origin && boolean_argument(arguments, "set_upstream").value_or(true);
    // Has to run before commits_to_push, so that the ahead and behind counts are measured against
    // what origin holds now.
    if (auto checked = fetch_before_change(host, *repo, "pushed"); !checked) return fail(checked.error());
    auto commits = git::commits_to_push(repo->path, target->branch, "origin", target->remote_branch);
    if (!commits) return fail(commits.error());
    // Origin has commits the local branch lacks, so a plain push would not be a fast-forward;
    // stopping here spares the user a pointless question.
    if (commits->behind > 0)
        return fail(fmt::format("origin/{} has {} {} doesn't: merge or pull first. Nothing was pushed.",
                                target->remote_branch, commit_count_text(commits->behind), target->branch));
    // Zero commits alone is not enough to stop. A first push still has to create the branch on
    // origin, and a missing upstream still has to be set.
    if (!commits->first_push && commits->count == 0 && !set_upstream)
        return Json{{"message", fmt::format("Nothing to push: origin/{} already has {}.",
                                            target->remote_branch, target->branch)},
                    {"commands", Json::array()}};
    // The text is made from the same commits object that push_job receives below, so the approval
    // covers what is handed to the job.
    if (auto asked = ask_push_approval(host, *repo, "push", push_details(*commits, set_upstream)); !asked)
        return fail(asked.error());
    auto pushed = host.push_job(*repo, *commits, set_upstream);
    if (!pushed) return fail(pushed.error());
    return job_tool_result(host, *repo, "push", *pushed);
}

Result<Json> push_tag(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto tag = required_text_argument(arguments, "tag");
    if (!tag) return fail(tag.error());
    auto snapshot = git::snapshot_repository(repo->path, nullptr);
    if (!snapshot) return fail(snapshot.error());
    // The name must match a local tag exactly, and an unknown one fails before origin is contacted
    // or the user is asked.
    if (std::ranges::find(snapshot->tags, *tag) == snapshot->tags.end())
        return fail(fmt::format("no such tag: {}", *tag));
    if (auto checked = fetch_before_change(host, *repo, "pushed"); !checked) return fail(checked.error());
    // A refusal comes back as an error and returns before push_tag_job is reached.
    if (auto asked = ask_push_approval(host, *repo, "push_tag", fmt::format("Push tag {} to origin.", *tag));
        !asked)
        return fail(asked.error());
    auto pushed = host.push_tag_job(*repo, *tag);
    if (!pushed) return fail(pushed.error());
    return job_tool_result(host, *repo, "push_tag", *pushed);
}

}  // namespace morvik::agent_tools
