// The push tools and the text of their approval dialog.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"
#include "git/history/commits_to_push.hpp"

namespace morvik::agent_tools {

// "Publish {branch} to {remote} as a new branch {remote branch}: {count}." or "Push {count} from
// {branch} to {remote}/{remote branch}.", the "will track" sentence when the upstream is set, then
// the commit lines and how many more.
std::string push_details(const git::PushCommits& commits, bool set_upstream);

// {"message", "commands"} of a job tool's outcome, recorded as the tool's activity.
nlohmann::json job_tool_result(const AgentHost& host, const AgentRepo& repo, const std::string& tool,
                               const equiv::Outcome& outcome);

// Errors: the folder's, the snapshot's, "nothing is checked out (a detached HEAD): name the
// branch to push", "no such branch: {branch}", fetch_before_change's, commits_to_push's,
// "origin/{remote branch} has {count} {branch} doesn't: merge or pull first. Nothing was
// pushed.", the declined text, the push job's.
Result<nlohmann::json> push(const AgentHost& host, const nlohmann::json& arguments);
// Errors: the folder's, "tag is required", the snapshot's, "no such tag: {tag}",
// fetch_before_change's, the declined text, the push job's.
Result<nlohmann::json> push_tag(const AgentHost& host, const nlohmann::json& arguments);

}  // namespace morvik::agent_tools
