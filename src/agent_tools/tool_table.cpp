// The one table of agent tools.
#include "agent_tools/tool_table.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

#include "agent_tools/changing_tools.hpp"
#include "agent_tools/job_tools.hpp"
#include "agent_tools/push_tools.hpp"
#include "agent_tools/reading_tools.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/worktree_tools.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

// Answers with an error whatever it is given. The row needs a work function to point to, but the
// reply to this tool is made by the connection, so a call that gets as far as the table is
// refused.
Result<Json> introduce(const AgentHost&, const Json&) {
    return fail("introduce is answered by the connection to Morvik");
}

// The wording functions return plain text and cannot report an error, so an argument without a
// value becomes the fallback, or an empty text when the caller names none. With name "fix" and no
// "at", create_branch_words gives "create the branch fix at HEAD".
std::string shown_text(const Json& arguments, const std::string& key, const std::string& fallback = "") {
    return optional_text_argument(arguments, key).value_or(fallback);
}

// Paths "a.txt" and "b.txt" become "a.txt, b.txt". An empty list gives an empty text, which
// update_submodules_words tests for.
std::string joined_paths(const Json& arguments) {
    return fmt::format("{}", fmt::join(string_list(arguments, "paths"), ", "));
}

std::string stage_words(const Json& arguments) {
    return fmt::format("stage {}", joined_paths(arguments));
}
std::string unstage_words(const Json& arguments) {
    return fmt::format("unstage {}", joined_paths(arguments));
}
std::string commit_words(const Json& arguments) {
    return fmt::format("commit what is staged as \u201c{}\u201d", shown_text(arguments, "summary"));
}
std::string merge_words(const Json& arguments) {
    return fmt::format("merge {} into {}", shown_text(arguments, "source"),
                       shown_text(arguments, "into", "the checked-out branch"));
}
std::string revert_words(const Json& arguments) {
    return fmt::format("revert {}", shown_text(arguments, "commit"));
}
std::string cherry_pick_words(const Json& arguments) {
    return fmt::format("cherry-pick {}", shown_text(arguments, "commit"));
}
std::string switch_branch_words(const Json& arguments) {
    return fmt::format("switch to {}", shown_text(arguments, "branch"));
}
std::string create_branch_words(const Json& arguments) {
    return fmt::format("create the branch {} at {}", shown_text(arguments, "name"),
                       shown_text(arguments, "at", "HEAD"));
}
std::string create_tag_words(const Json& arguments) {
    return fmt::format("create the tag {} at {}", shown_text(arguments, "name"),
                       shown_text(arguments, "at", "HEAD"));
}
std::string stash_words(const Json&) {
    return "stash the uncommitted changes";
}
// Both defaults shape only the question. They have to agree with what stash_apply does when the
// same arguments are left out, or the user would say yes to a different action.
std::string stash_apply_words(const Json& arguments) {
    const auto index = non_negative_argument(arguments, "index").value_or(0);
    const bool pop = boolean_argument(arguments, "pop").value_or(false);
    // In a format string "{{" and "}}" each print one brace, and the pair between them takes the
    // index: index 2 with pop set gives "pop stash@{2}", and no arguments give "apply stash@{0}".
    return fmt::format("{} stash@{{{}}}", pop ? "pop" : "apply", index);
}
std::string fetch_words(const Json&) {
    return "fetch from origin";
}
std::string lfs_pull_words(const Json&) {
    return "download the Git LFS files";
}
std::string list_locks_words(const Json&) {
    return "list the Git LFS locks on origin";
}
std::string lock_file_words(const Json& arguments) {
    return fmt::format("lock {} on origin's Git LFS server", shown_text(arguments, "path"));
}
std::string unlock_file_words(const Json& arguments) {
    return fmt::format("unlock {} on origin's Git LFS server", shown_text(arguments, "path"));
}
std::string update_submodules_words(const Json& arguments) {
    const auto paths = joined_paths(arguments);
    // Without paths the sentence has to end after "submodules". With "libs/a" it reads "update the
    // submodules libs/a".
    return paths.empty() ? "update the submodules" : fmt::format("update the submodules {}", paths);
}

constexpr ToolRule none = ToolRule::None;
constexpr ToolRule group = ToolRule::Group;

// The fields are filled by position, so a row that sets asks_itself or action must spell out its
// rule too. A row of two entries keeps the defaults: the group's rule, no dialog of its own and no
// special words. The size has to follow the rows: one row too many does not compile, while one too
// few leaves a last row with an empty name and a null work pointer. Rows that ask for themselves
// give no words, since they skip the question that would use them.
constexpr std::array<ToolRow, 35> rows{{
    {"list_repositories", list_repositories, none},
    {"library_status", library_status, none},
    {"list_refs", list_refs},
    {"commit_log", commit_log},
    {"commit_detail", commit_detail},
    {"working_changes", working_changes},
    {"fetch", fetch, group, false, fetch_words},
    {"create_branch", create_branch, group, false, create_branch_words},
    {"create_tag", create_tag, group, false, create_tag_words},
    {"switch_branch", switch_branch, group, false, switch_branch_words},
    {"stage", stage, group, false, stage_words},
    {"unstage", unstage, group, false, unstage_words},
    {"commit", commit, group, false, commit_words},
    {"cherry_pick", cherry_pick, group, false, cherry_pick_words},
    {"revert", revert, group, false, revert_words},
    {"merge", merge, group, false, merge_words},
    {"list_stashes", list_stashes},
    {"stash", stash, group, false, stash_words},
    {"stash_apply", stash_apply, group, false, stash_apply_words},
    {"stash_drop", stash_drop, group, true},
    {"push", push, group, true},
    {"push_tag", push_tag, group, true},
    {"file_diff", file_diff},
    {"list_submodules", list_submodules},
    {"update_submodules", update_submodules, group, false, update_submodules_words},
    {"lfs_status", lfs_status},
    {"lfs_pull", lfs_pull, group, false, lfs_pull_words},
    {"list_locks", list_locks, group, false, list_locks_words},
    {"lock_file", lock_file, group, false, lock_file_words},
    {"unlock_file", unlock_file, group, false, unlock_file_words},
    {"discard_changes", discard_changes, group, true},
    {"list_worktrees", list_worktrees},
    {"add_worktree", add_worktree, group, true},
    {"remove_worktree", remove_worktree, group, true},
    {"introduce", introduce, none},
}};

}  // namespace

// The span looks straight into the constant array, which lives as long as the program, so callers
// may keep it or pointers to its rows.
std::span<const ToolRow> tool_rows() {
    return rows;
}

// Compares whole names, case included, from the first row on: "push" finds its own row and not
// "push_tag", and "Push" finds none. With two rows of one name only the first would ever be found.
const ToolRow* find_tool(std::string_view name) {
    auto found = std::ranges::find(rows, name, &ToolRow::name);
    // The end is tested first because it must not be dereferenced. The pointer leads into the
    // constant table, so it stays valid and the caller does not own it.
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace morvik::agent_tools
