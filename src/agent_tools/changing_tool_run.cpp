// Running a changing tool's operation with its backup reference.
#include "agent_tools/changing_tool_run.hpp"

#include "git/kept/kept_refs.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

// Three answers are possible: an error, a success without a note when no backup was asked for, and
// a success with the note of the new reference. Callers therefore test the Result first and the
// optional inside it second.
Result<std::optional<git::KeptNote>> keep_backup(const std::string& folder, const BackupRequest& backup) {
    switch (backup.kind) {
        case BackupRequest::Kind::None:
            return std::optional<git::KeptNote>{};
        case BackupRequest::Kind::Current:
            return git::keep_agent_backup(folder, std::nullopt);
        case BackupRequest::Kind::Branch:
            return git::keep_agent_backup(folder, backup.branch);
    }
    return std::optional<git::KeptNote>{};
}

Result<Json> run_with_backup(const AgentHost& host, const AgentRepo& repo, const BackupRequest& backup,
                             const Operation& operation) {
    auto kept = keep_backup(repo.path, backup);
    if (!kept) return fail(kept.error());
    // Prepared before the operation because it has to see the submodules as they stood; called
    // further down, once the operation has succeeded.
    const FollowUp follow_up = host.prepare_follow_up(repo);
    auto outcome = operation(repo.path);
    if (!outcome) {
        // A failed operation takes its backup reference with it, and the operation's error is
        // reported whether or not the deletion works.
        if (*kept) git::delete_reference_at(repo.path, (*kept)->refname);
        return fail(outcome.error());
    }
    Json commands = Json::array();
    // Stays JSON null unless a backup is kept, so "backup" is present in the answer either way.
    Json backup_name;
    // An operation without command lines counts as one that changed nothing, so one that does
    // change something has to list at least one line, or its backup is deleted.
    if (*kept && outcome->commands.empty()) {
        // Nothing changed, so there is nothing to come back to.
        git::delete_reference_at(repo.path, (*kept)->refname);
    } else if (*kept) {
        // The backup's command goes in first, then the operation's and the follow-up's, so the
        // list reads in the order the steps ran.
        commands.push_back((*kept)->command);
        backup_name = (*kept)->refname;
    }
    for (const auto& line : outcome->commands) commands.push_back(line);
    std::string message = outcome->message;
    const equiv::Outcome followed = follow_up();
    if (!followed.message.empty()) message += " " + followed.message;
    for (const auto& line : followed.commands) commands.push_back(line);
    return Json{{"message", std::move(message)},
                {"commands", std::move(commands)},
                {"backup", std::move(backup_name)}};
}

}  // namespace

Result<Json> run_changing_tool(const AgentHost& host, const AgentRepo& repo, const std::string& tool,
                               const BackupRequest& backup, const Operation& operation) {
    auto result = host.run_claimed(repo, [&] { return run_with_backup(host, repo, backup, operation); });
    // A failed run is returned without an activity entry.
    if (!result) return result;
    host.record_agent_activity(
        repo, Json{{"tool", tool}, {"message", (*result)["message"]}, {"commands", (*result)["commands"]}});
    return result;
}

}  // namespace morvik::agent_tools
