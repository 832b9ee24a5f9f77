// The reading tools: answers from the repositories, never changing one, never recorded.
#include "agent_tools/reading_tools.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/tool_values.hpp"
#include "git/diffs/file_diff.hpp"
#include "git/history/commit_detail.hpp"
#include "git/history/commit_log.hpp"
#include "git/snapshot/snapshot.hpp"
#include "git/stashes/stash_list.hpp"
#include "git/work_tree/list_worktrees.hpp"
#include "git/work_tree/read_submodules.hpp"
#include "git/work_tree/working_changes.hpp"
#include "lfs/lfs_status.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

// Rows returned when the call gives no usable limit.
constexpr std::uint64_t default_log_limit = 50;
// Upper bound on one page, however many rows are asked for.
constexpr std::uint64_t largest_log_limit = 200;

Json log_row_value(const git::LogRow& row) {
    return Json{{"id", row.id},     {"summary", row.summary}, {"author", row.author},
                {"time", row.time}, {"parents", row.parents}, {"refs", list_value(row.refs)}};
}

// The text follows the variant: anything other than file counts reads as no LFS files, and counts
// split on whether stubs remain.
std::string lfs_message(const lfs::LfsStatus& status) {
    // get_if gives null when the variant holds another alternative, so this test must come before
    // the counts are read.
    const auto* files = std::get_if<lfs::LfsFileCounts>(&status);
    if (!files) return "No Git LFS files in the checked-out commit.";
    // With 3 stubs among 10 files the message starts "3 of 10"; with no stubs it falls through to
    // "All 10".
    if (files->stubs > 0)
        return fmt::format("{} of {} Git LFS files are stubs, not downloaded: lfs_pull gets them.",
                           files->stubs, files->total);
    return fmt::format("All {} Git LFS files are here.", files->total);
}

// Absent optionals become JSON null instead of being left out, so every row has the same keys and
// a reader can tell an unknown changed_files from 0.
Json worktree_row_value(const git::WorktreeInfo& info) {
    return Json{{"name", info.name ? Json(*info.name) : Json()},
                {"main", info.is_main},
                {"path", info.path},
                {"branch", info.branch ? Json(*info.branch) : Json()},
                {"changed_files", info.changed_files ? Json(*info.changed_files) : Json()},
                {"locked", info.locked},
                {"missing", info.missing}};
}

}  // namespace

// Works across the open repositories, so no folder is resolved first; a filter that is not given
// is passed on as an empty optional.
Result<Json> list_repositories(const AgentHost& host, const Json& arguments) {
    return Json{{"repositories", library::repository_list_rows(
                                     host.open_repositories(), optional_text_argument(arguments, "profile"),
                                     optional_text_argument(arguments, "project"))}};
}

Result<Json> library_status(const AgentHost& host, const Json&) {
    return Json{{"repositories", library::repository_status_rows(host.open_repositories())}};
}

// Serializes the whole snapshot and copies out a fixed set of keys, so other parts of the snapshot
// don't reach the answer.
Result<Json> list_refs(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto snapshot = git::snapshot_repository(repo->path, nullptr);
    if (!snapshot) return fail(snapshot.error());
    const Json whole = value_of(*snapshot);
    Json refs = Json::object();
    // Reading a missing key from a const JSON object is undefined behaviour, hence the contains
    // test; an absent key is answered as null.
    for (const char* key :
         {"current_branch", "head", "detached", "branches", "remote_branches", "tags", "remotes"})
        refs[key] = whole.contains(key) ? whole[key] : Json();
    return refs;
}

Result<Json> commit_log(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    const std::uint64_t skip = non_negative_argument(arguments, "skip").value_or(0);
    // The limit always lands between 1 and 200: 0 becomes 1, 500 becomes 200, and no limit becomes
    // 50.
    const std::uint64_t limit = std::clamp<std::uint64_t>(
        non_negative_argument(arguments, "limit").value_or(default_log_limit), 1, largest_log_limit);
    // Each filter field is optional on its own, and one that was not given stays empty.
    git::LogFilter filter{optional_text_argument(arguments, "author"), integer_argument(arguments, "since"),
                          integer_argument(arguments, "until")};
    auto page = git::log_page(repo->path, skip, limit, filter);
    if (!page) return fail(page.error());
    Json commits = Json::array();
    for (const auto& row : page->rows) commits.push_back(log_row_value(row));
    // When has_more is true, the caller gets the next page by raising skip by the number of rows
    // received: skip 0 with 50 rows continues at skip 50.
    return Json{{"commits", std::move(commits)}, {"has_more", page->has_more}};
}

// The folder is resolved before the commit argument is checked, so a call with both wrong reports
// the folder's error.
Result<Json> commit_detail(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto commit = required_text_argument(arguments, "commit");
    if (!commit) return fail(commit.error());
    auto detail = git::commit_detail(repo->path, *commit);
    if (!detail) return fail(detail.error());
    return value_of(*detail);
}

// Answers with the serialized changes themselves, not wrapped under a key as the list answers are.
Result<Json> working_changes(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto changes = git::working_changes(repo->path);
    if (!changes) return fail(changes.error());
    return value_of(*changes);
}

// Compares one file in one commit, so both arguments are required; if both are missing, the error
// is the one for "commit".
Result<Json> file_diff(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto commit = required_text_argument(arguments, "commit");
    if (!commit) return fail(commit.error());
    auto path = required_text_argument(arguments, "path");
    if (!path) return fail(path.error());
    auto lines = git::commit_file_diff(repo->path, *commit, *path);
    if (!lines) return fail(lines.error());
    return Json{{"lines", list_value(*lines)}};
}

// The list sits under a key, so a repository without stashes still answers with an object, holding
// an empty list.
Result<Json> list_stashes(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto stashes = git::list_stashes(repo->path);
    if (!stashes) return fail(stashes.error());
    return Json{{"stashes", list_value(*stashes)}};
}

Result<Json> list_submodules(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto rows = git::list_submodules(repo->path);
    if (!rows) return fail(rows.error());
    return Json{{"submodules", list_value(*rows)}};
}

// Reading the counts has no error branch: once the folder is resolved, this always answers with a
// status and a message.
Result<Json> lfs_status(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    const auto status = lfs::lfs_file_counts(repo->path);
    // Parentheses matter here, since braces around a single JSON value can wrap it in a
    // one-element array, and setting "message" by key would then throw.
    Json value(json::to_nlohmann(lfs::lfs_status_to_value(status)));
    value["message"] = lfs_message(status);
    return value;
}

// Goes through tool_repository_access, unlike the other tools here that resolve a folder, because
// the answer covers all the repository's worktrees and not one of them.
Result<Json> list_worktrees(const AgentHost& host, const Json& arguments) {
    auto repo = tool_repository_access(host, arguments);
    if (!repo) return fail(repo.error());
    // Asks for the number of changed files as well; a worktree whose count is still absent shows
    // null in its row.
    auto listed = git::list_worktrees(repo->path, git::ChangedFiles::Count);
    if (!listed) return fail(listed.error());
    Json rows = Json::array();
    for (const auto& info : *listed) rows.push_back(worktree_row_value(info));
    return Json{{"worktrees", std::move(rows)}};
}

}  // namespace morvik::agent_tools
