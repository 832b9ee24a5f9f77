/*
 * Compares the command table with lists written out by hand, so that adding, renaming or
 * reclassifying a command has to be done in both places. One reference map gives the known names
 * and their path; further sets give the commands other machines may run and the guard each needs.
 * The checks go from the table's rows to the lists: a row that is not listed fails, while a listed
 * name that has no row yet does not.
 */
#include "commands/table/command_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace morvik::commands {
namespace {

// Every command the front end may call, with its path: 57 synchronous, 69 asynchronous. The
// table grows towards exactly this list as the command families land.
const std::map<std::string_view, Path>& every_command() {
    // Built once and kept, so callers can hold the reference. The string_view keys are valid for
    // as long because they point at string literals.
    static const std::map<std::string_view, Path> names = {
        {"abort_merge", Path::Async},
        {"add_repository", Path::Sync},
        {"add_worktree", Path::Async},
        {"adopt_agent_job", Path::Sync},
        {"agent_access_status", Path::Sync},
        {"answer_job_question", Path::Async},
        {"app_info", Path::Sync},
        {"branch_unique_commits", Path::Async},
        {"build_practice_repository", Path::Async},
        {"cancel_commit_context", Path::Async},
        {"check_host_published_keys", Path::Async},
        {"checkout", Path::Async},
        {"cherry_pick", Path::Async},
        {"cleanup_plan", Path::Async},
        {"clear_agent_access", Path::Async},
        {"clone_destination", Path::Sync},
        {"commit_context", Path::Async},
        {"commit_detail", Path::Async},
        {"commit_log", Path::Async},
        {"confirm_session_connections", Path::Async},
        {"conflict_file", Path::Async},
        {"create_branch", Path::Async},
        {"create_commit", Path::Async},
        {"create_profile", Path::Sync},
        {"create_project", Path::Sync},
        {"create_tag", Path::Async},
        {"delete_branch", Path::Async},
        {"delete_branches", Path::Async},
        {"delete_profile", Path::Sync},
        {"delete_project", Path::Sync},
        {"delete_tag", Path::Async},
        {"disable_agent_access", Path::Sync},
        {"discard_changes", Path::Async},
        {"discard_unstaged", Path::Async},
        {"disconnect_agent", Path::Sync},
        {"drop_kept", Path::Async},
        {"drop_kept_many", Path::Async},
        {"enable_agent_access", Path::Async},
        {"file_diff", Path::Async},
        {"fleet_call", Path::Async},
        {"fleet_drop_command", Path::Async},
        {"fleet_grid", Path::Sync},
        {"fleet_join", Path::Async},
        {"fleet_leave", Path::Sync},
        {"fleet_status", Path::Sync},
        {"fleet_take_command", Path::Async},
        {"forget_session", Path::Async},
        {"forget_unseen_sessions", Path::Async},
        {"generated_git_config", Path::Sync},
        {"get_agent_access", Path::Sync},
        {"get_library", Path::Sync},
        {"ignore_pattern", Path::Async},
        {"import_git_config_preview", Path::Sync},
        {"init_fixture_repos", Path::Sync},
        {"known_hosts", Path::Sync},
        {"lfs_locks", Path::Async},
        {"lfs_status", Path::Async},
        {"list_kept", Path::Async},
        {"list_stashes", Path::Async},
        {"list_submodules", Path::Async},
        {"log_append", Path::Sync},
        {"log_clear", Path::Sync},
        {"log_days", Path::Sync},
        {"log_read", Path::Sync},
        {"memory_report", Path::Sync},
        {"merge_into", Path::Async},
        {"merge_preview", Path::Async},
        {"move_project", Path::Sync},
        {"move_repository", Path::Sync},
        {"open_repository", Path::Async},
        {"pick_repository_folder", Path::Async},
        {"practice_status", Path::Sync},
        {"read_text_file", Path::Sync},
        {"remove_known_host", Path::Sync},
        {"remove_repository", Path::Sync},
        {"remove_worktree", Path::Async},
        {"rename_branch", Path::Async},
        {"rename_project", Path::Sync},
        {"repo_status", Path::Async},
        {"repository_own_config", Path::Sync},
        {"reset", Path::Async},
        {"reset_app_state", Path::Sync},
        {"reset_preview", Path::Async},
        {"resolve_conflict", Path::Async},
        {"restore_kept", Path::Async},
        {"revert_commit", Path::Async},
        {"save_conflict_result", Path::Async},
        {"set_agent_access", Path::Async},
        {"set_agent_rules", Path::Async},
        {"set_confirm_host_keys_over_https", Path::Sync},
        {"set_git_settings", Path::Sync},
        {"set_host_published_keys", Path::Sync},
        {"set_log_days", Path::Sync},
        {"set_merge_commit", Path::Sync},
        {"set_project_auth", Path::Sync},
        {"set_repository_auth", Path::Sync},
        {"set_session_rules", Path::Async},
        {"stage_paths", Path::Async},
        {"start_align_job", Path::Sync},
        {"start_check_job", Path::Sync},
        {"start_clone_job", Path::Sync},
        {"start_delete_remote_job", Path::Sync},
        {"start_fetch_job", Path::Sync},
        {"start_lfs_lock_job", Path::Sync},
        {"start_lfs_pull_job", Path::Sync},
        {"start_pull_all_job", Path::Sync},
        {"start_pull_job", Path::Sync},
        {"start_push_job", Path::Sync},
        {"start_push_tag_job", Path::Sync},
        {"start_update_submodules_job", Path::Sync},
        {"stash_apply", Path::Async},
        {"stash_drop", Path::Async},
        {"stash_drop_many", Path::Async},
        {"stash_save", Path::Async},
        {"submodule_commits", Path::Async},
        {"take_conflict_side", Path::Async},
        {"toggle_devtools", Path::Sync},
        {"track_branch", Path::Async},
        {"trust_folder", Path::Sync},
        {"undo_commit", Path::Async},
        {"unstage_paths", Path::Async},
        {"untrack_branch", Path::Async},
        {"update_profile", Path::Sync},
        {"working_changes", Path::Async},
        {"working_file_diff", Path::Async},
        {"worktree_ignored_entries", Path::Async},
        {"write_text_file", Path::Sync},
    };
    return names;
}

TEST(CommandTable, ReferenceListHoldsTheWholeInterface) {
    const auto& names = every_command();
    // A name written twice in the initializer would be dropped silently by the map; the fixed size
    // brings that to light. A new command needs its entry and a new count here, and a synchronous
    // one also changes the count below.
    EXPECT_EQ(names.size(), 127u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& n) { return n.second == Path::Sync; }),
              57);
}

TEST(CommandTable, RowsAreSortedUniqueAndKnownWithTheirPath) {
    auto table = command_table();
    // With an empty table the loop would check nothing and the test would pass.
    ASSERT_FALSE(table.empty());
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(std::string(row.name));
        // The first row has no predecessor to compare with.
        if (i > 0) {
            EXPECT_LT(table[i - 1].name, row.name);  // sorted and unique
        }
        auto known = every_command().find(row.name);
        // Compares iterators from two calls, which is valid only because `every_command` returns
        // the same map each time. It is an ASSERT because the next line reads through the
        // iterator.
        ASSERT_NE(known, every_command().end()) << "not a command of the interface";
        EXPECT_EQ(row.path, known->second);
        // Two bools differ only when exactly one is set, so a row with both bodies fails just like
        // a row with none. Which of them is set does not follow from the path: `checkout` is Async
        // by path, yet as a fleet command it must have `run`.
        EXPECT_NE(static_cast<bool>(row.run), static_cast<bool>(row.run_async));  // one body kind
        seen.insert(row.name);
    }
    // The order check is an EXPECT and compares neighbours only; this also finds a repeated name
    // further away when the order is broken.
    EXPECT_EQ(seen.size(), table.size());
}

TEST(CommandTable, FindsEveryRowByItsExactName) {
    // Taken by reference, because the address of the row itself is compared below; a copy would
    // have another address.
    for (const auto& row : command_table()) {
        SCOPED_TRACE(std::string(row.name));
        // The lookup has to return a pointer into the table, not to an equal row elsewhere.
        EXPECT_EQ(find_command(row.name), &row);
    }
    // Case, a trailing space and an empty name each have to miss, so a lookup neither folds nor
    // trims its input.
    EXPECT_EQ(find_command("App_info"), nullptr);
    EXPECT_EQ(find_command("app_info "), nullptr);
    EXPECT_EQ(find_command(""), nullptr);
}

// What the fleet may run here, and behind which guard: 17 readings (with fleet_identity, the
// dispatcher's own, the fleet's 18), 26 changes, 10 jobs.
TEST(CommandTable, ServesOtherMachinesExactlyTheFleetCommands) {
    const std::set<std::string_view> readings = {
        "open_repository",  "repo_status",           "working_changes", "commit_log",
        "commit_detail",    "commit_context",        "file_diff",       "working_file_diff",
        "reset_preview",    "merge_preview",         "cleanup_plan",    "list_stashes",
        "list_kept",        "branch_unique_commits", "lfs_status",      "list_submodules",
        "submodule_commits"};
    // A subset of the changes below, not a fourth group: these six need the stronger WithCount
    // guard. A name added here has to be in `changes` too, or its row is expected to be unserved
    // and guarded at once.
    const std::set<std::string_view> counted = {"reset",       "checkout",     "stash_save",
                                                "stash_apply", "restore_kept", "discard_changes"};
    const std::set<std::string_view> changes = {
        "stage_paths",    "unstage_paths", "discard_changes", "create_commit",   "checkout",
        "create_branch",  "rename_branch", "delete_branch",   "delete_branches", "track_branch",
        "untrack_branch", "create_tag",    "delete_tag",      "merge_into",      "abort_merge",
        "cherry_pick",    "revert_commit", "undo_commit",     "reset",           "stash_save",
        "stash_apply",    "stash_drop",    "stash_drop_many", "restore_kept",    "drop_kept",
        "drop_kept_many"};
    // Not every job is open to other machines: `start_clone_job` and `start_lfs_lock_job` are left
    // out, so their rows must not be served.
    const std::set<std::string_view> jobs = {
        "start_fetch_job", "start_pull_job",     "start_pull_all_job",
        "start_push_job",  "start_push_tag_job", "start_delete_remote_job",
        "start_check_job", "start_lfs_pull_job", "start_update_submodules_job",
        "start_align_job"};
    // The set drops repeated names, so a name listed twice would show up as a lower count.
    EXPECT_EQ(changes.size(), 26u);
    for (const auto& row : command_table()) {
        SCOPED_TRACE(std::string(row.name));
        const bool reading = readings.contains(row.name), changing = changes.contains(row.name),
                   job = jobs.contains(row.name);
        // Equality works in both directions: a listed row has to be served, and a row in none of
        // the three sets, such as `get_library`, must not be.
        EXPECT_EQ(row.remote.served, reading || changing || job);
        // Only the job commands may carry this flag; a change such as `merge_into` is served
        // without it.
        EXPECT_EQ(row.remote.starts_job, job);
        // The order of the cases matters, since the counted names are also changes and would
        // otherwise end up as Plain. For example, `checkout` gets WithCount, while `create_tag`
        // and `start_fetch_job` get Plain. None remains for the readings, for `abort_merge`
        // although it is a change, and for rows that are not served.
        RemoteGuard guard = RemoteGuard::None;
        if (counted.contains(row.name))
            guard = RemoteGuard::WithCount;
        else if (job || (changing && row.name != "abort_merge"))
            guard = RemoteGuard::Plain;
        EXPECT_EQ(row.remote.guard, guard);
        if (row.remote.served) {
            // Since a row has just one kind of body, a served command cannot be written as a
            // `run_async` one, even if its path is Async.
            EXPECT_TRUE(static_cast<bool>(row.run));  // the dispatcher runs it where it stands
        }
    }
}

}  // namespace
}  // namespace morvik::commands
