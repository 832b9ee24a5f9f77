// Every command the front end can call: name, path, body, arguments in the body's order.
// Keep the rows sorted by name; the lookup relies on it. A row the fleet serves says how after its
// path; every other row is refused to other machines.
#include "commands/table/command_table.hpp"

#include <algorithm>

#include "commands/agents/agent_access_commands.hpp"
#include "commands/agents/agent_session_commands.hpp"
#include "commands/app/activity_commands.hpp"
#include "commands/app/app_commands.hpp"
#include "commands/app/git_config_commands.hpp"
#include "commands/app/known_hosts_commands.hpp"
#include "commands/app/library_commands.hpp"
#include "commands/app/practice_commands.hpp"
#include "commands/app/window_commands.hpp"
#include "commands/changes/branch_commands.hpp"
#include "commands/changes/checkout_commands.hpp"
#include "commands/changes/commit_commands.hpp"
#include "commands/changes/conflict_commands.hpp"
#include "commands/changes/kept_commands.hpp"
#include "commands/changes/merge_commands.hpp"
#include "commands/changes/pick_commands.hpp"
#include "commands/changes/reset_commands.hpp"
#include "commands/changes/staging_commands.hpp"
#include "commands/changes/stash_commands.hpp"
#include "commands/changes/worktree_commands.hpp"
#include "commands/fleet/fleet_commands.hpp"
#include "commands/jobs/job_commands.hpp"
#include "commands/jobs/lfs_commands.hpp"
#include "commands/jobs/submodule_commands.hpp"
#include "commands/reading/clone_destination_command.hpp"
#include "commands/reading/history_commands.hpp"
#include "commands/reading/preview_commands.hpp"
#include "commands/reading/repository_reading_commands.hpp"
#include "commands/reading/working_tree_commands.hpp"

namespace morvik::commands {

// Maps the command names the front end may send to the functions that run them and to what those
// functions need. invoke_handler asks find_command for the row, and the row's path then decides
// whether the body runs at once on the calling thread (Sync) or under a coroutine on the runtime's
// executor (Async), where a plain body is moved to the blocking pool. The arg entries name fields
// of the call's argument record, while the inject entries stand for what the program supplies
// itself. The remote entries mark the rows the fleet serves, and read_given_up marks reads that a
// newer request replaces.
std::span<const Command> command_table() {
    // Built on the first call, once even if several threads arrive together, and kept until the
    // program ends. Async calls need that long life: command_future still refers to its row after
    // invoke_handler has returned. Some argument names are also read by the dispatcher. The text
    // of "path" keys the repository bound, and among replaceable reads "id" tells commit_context
    // requests apart and "filter" tells commit_log requests apart. A record without a "path" text
    // takes no place in the bound, and one without "id" or "filter" counts as asking for "null",
    // so these names cannot be changed here alone.
    static const Command table[] = {
        {"abort_merge", Path::Async, remote::changing(RemoteGuard::None), abort_merge, inject::state(),
         arg::text("path")},
        {"add_repository", Path::Sync, add_repository, inject::state(), arg::text("profileId"),
         arg::opt_text("projectId"), arg::text("path")},
        {"add_worktree", Path::Async, add_worktree, inject::state(), arg::text("path"),
         arg::of<worktrees::AddWorktree>("request")},
        {"adopt_agent_job", Path::Sync, adopt_agent_job, inject::state(), arg::text("jobId")},
        {"agent_access_status", Path::Sync, agent_access_status, inject::state()},
        {"answer_job_question", Path::Async, answer_job_question, inject::app(), inject::state(),
         arg::text("jobId"), arg::value("answer")},
        {"app_info", Path::Sync, app_info, inject::app()},
        {"branch_unique_commits", Path::Async, remote::reading(), branch_unique_commits, arg::text("path"),
         arg::text("branch")},
        {"build_practice_repository", Path::Async, build_practice_repository, inject::state()},
        outside_the_gate({"cancel_commit_context", Path::Async, cancel_commit_context, arg::text("path")}),
        {"check_host_published_keys", Path::Async, check_host_published_keys, inject::state(),
         arg::text("host")},
        {"checkout", Path::Async, remote::changing(RemoteGuard::WithCount), checkout, inject::state(),
         arg::text("path"), arg::of<git::CheckoutTarget>("target")},
        {"cherry_pick", Path::Async, remote::changing().with(RemoteIdentity::Author), cherry_pick,
         inject::state(), arg::text("path"), arg::text("id"), arg::text("authorName"),
         arg::text("authorEmail")},
        {"cleanup_plan", Path::Async, remote::reading(), cleanup_plan, arg::text("path")},
        {"clear_agent_access", Path::Async, clear_agent_access, inject::app(), inject::state()},
        {"clone_destination", Path::Sync, clone_destination, inject::state(), arg::text("profileId"),
         arg::text("url")},
        read_given_up(ReadKind::CommitContext, GateLane::Background,
                      {"commit_context", Path::Async, remote::reading(), commit_context, arg::text("path"),
                       arg::text("id")}),
        {"commit_detail", Path::Async, remote::reading(), commit_detail, arg::text("path"), arg::text("id")},
        read_given_up(
            ReadKind::LogFilter, GateLane::Front,
            {"commit_log", Path::Async, remote::reading(), commit_log, arg::text("path"), arg::u64("skip"),
             arg::u64("limit"), arg::of<std::optional<git::LogFilter>>("filter"), inject::stop()}),
        {"confirm_session_connections", Path::Async, confirm_session_connections, inject::app(),
         inject::state(), arg::opt_text("session")},
        {"conflict_file", Path::Async, conflict_file, arg::text("path"), arg::text("file")},
        {"create_branch", Path::Async, remote::changing(), create_branch, inject::state(), arg::text("path"),
         arg::text("name"), arg::text("at")},
        {"create_commit", Path::Async,
         remote::changing().with(RemoteIdentity::Author).or_default("description", remote::blank()),
         create_commit, inject::state(), arg::text("path"), arg::text("summary"), arg::text("description"),
         arg::text("authorName"), arg::text("authorEmail")},
        {"create_profile", Path::Sync, create_profile, inject::state(), arg::text("name"),
         arg::text("color")},
        {"create_project", Path::Sync, create_project, inject::state(), arg::text("profileId"),
         arg::text("name")},
        {"create_tag", Path::Async,
         remote::changing().with(RemoteIdentity::TaggerForMessage).or_default("message", remote::blank()),
         create_tag, inject::state(), arg::text("path"), arg::text("name"), arg::text("at"),
         arg::text("message"), arg::text("taggerName"), arg::text("taggerEmail")},
        {"delete_branch", Path::Async, remote::changing(), delete_branch, inject::state(), arg::text("path"),
         arg::text("branch")},
        {"delete_branches", Path::Async, remote::changing(), delete_branches, inject::state(),
         arg::text("path"), arg::texts("names")},
        {"delete_profile", Path::Sync, delete_profile, inject::state(), arg::text("profileId")},
        {"delete_project", Path::Sync, delete_project, inject::state(), arg::text("projectId")},
        {"delete_tag", Path::Async, remote::changing(), delete_tag, inject::state(), arg::text("path"),
         arg::text("tag")},
        {"disable_agent_access", Path::Sync, disable_agent_access, inject::app(), inject::state()},
        {"discard_changes", Path::Async, remote::changing(RemoteGuard::WithCount), discard_changes,
         inject::state(), arg::text("path"), arg::opt_texts("paths")},
        {"discard_unstaged", Path::Async, discard_unstaged, inject::state(), arg::text("path"),
         arg::opt_texts("paths")},
        {"disconnect_agent", Path::Sync, disconnect_agent, inject::app(), inject::state(), arg::u64("id")},
        {"drop_kept", Path::Async, remote::changing(), drop_kept, inject::state(), arg::text("path"),
         arg::text("refname")},
        {"drop_kept_many", Path::Async, remote::changing(), drop_kept_many, inject::state(),
         arg::text("path"), arg::texts("refnames")},
        {"enable_agent_access", Path::Async, enable_agent_access, inject::app(), inject::state()},
        {"file_diff", Path::Async, remote::reading(), file_diff, arg::text("path"), arg::text("id"),
         arg::text("filePath")},
        {"fleet_call", Path::Async, fleet_call, inject::app(), inject::fleet(), arg::text("machine"),
         arg::text("command"), arg::value("args")},
        {"fleet_drop_command", Path::Async, fleet_drop_command, inject::app(), inject::fleet()},
        {"fleet_grid", Path::Sync, fleet_grid, inject::fleet()},
        {"fleet_join", Path::Async, fleet_join, inject::app(), inject::fleet(), arg::text("joinString"),
         arg::text("name"), arg::text("password"), arg::text("code")},
        {"fleet_leave", Path::Sync, fleet_leave, inject::app(), inject::fleet()},
        {"fleet_status", Path::Sync, fleet_status, inject::fleet()},
        {"fleet_take_command", Path::Async, fleet_take_command, inject::app(), inject::fleet(),
         arg::text("password"), arg::text("code")},
        {"forget_session", Path::Async, forget_session, inject::app(), inject::state(), arg::text("session"),
         arg::opt_text("repoId")},
        {"forget_unseen_sessions", Path::Async, forget_unseen_sessions, inject::app(), inject::state(),
         arg::u32("days")},
        {"generated_git_config", Path::Sync, generated_git_config, inject::state(), arg::opt_text("repoId")},
        {"get_agent_access", Path::Sync, get_agent_access, inject::state()},
        {"get_library", Path::Sync, get_library, inject::state()},
        {"ignore_pattern", Path::Async, ignore_pattern, inject::state(), arg::text("path"),
         arg::text("pattern"), arg::flag("local")},
        {"import_git_config_preview", Path::Sync, import_git_config_preview},
        {"init_fixture_repos", Path::Sync, init_fixture_repos, arg::text("basePath")},
        {"known_hosts", Path::Sync, known_hosts, inject::state()},
        {"lfs_locks", Path::Async, lfs_locks, arg::text("path")},
        {"lfs_status", Path::Async, remote::reading(), lfs_status, arg::text("path")},
        {"list_kept", Path::Async, remote::reading(), list_kept, arg::text("path")},
        {"list_stashes", Path::Async, remote::reading(), list_stashes, arg::text("path")},
        {"list_submodules", Path::Async, remote::reading(), list_submodules, arg::text("path")},
        {"log_append", Path::Sync, log_append, inject::app(), arg::text("repoId"), arg::text("kind"),
         arg::text("text"), arg::texts("commands")},
        {"log_clear", Path::Sync, log_clear, inject::state(), arg::text("scope"), arg::opt_text("repoId")},
        {"log_days", Path::Sync, log_days, inject::state()},
        {"log_read", Path::Sync, log_read, inject::state(), arg::text("scope"), arg::opt_text("repoId"),
         arg::opt_text("before"), arg::opt_u64("limit")},
        {"memory_report", Path::Sync, memory_report},
        {"merge_into", Path::Async, remote::changing().with(RemoteIdentity::Author), merge_into,
         inject::state(), arg::text("path"), arg::opt_text("target"), arg::text("source"),
         arg::text("authorName"), arg::text("authorEmail"), arg::opt_flag("startConflicts"),
         arg::opt_flag("noFf")},
        {"merge_preview", Path::Async, remote::reading(), merge_preview, arg::text("path"),
         arg::opt_text("target"), arg::text("source")},
        {"move_project", Path::Sync, move_project, inject::state(), arg::text("projectId"),
         arg::text("profileId")},
        {"move_repository", Path::Sync, move_repository, inject::state(), arg::text("repoId"),
         arg::text("profileId"), arg::opt_text("projectId")},
        {"open_repository", Path::Async, remote::reading(RemoteAnswer::SnapshotByOrigin), open_repository,
         inject::state(), arg::text("path")},
        {"pick_repository_folder", Path::Async, pick_repository_folder, inject::app()},
        {"practice_status", Path::Sync, practice_status, inject::state()},
        {"read_text_file", Path::Sync, read_text_file, arg::text("path")},
        {"remove_known_host", Path::Sync, remove_known_host, inject::state(), arg::text("host"),
         arg::opt_text("fingerprint")},
        {"remove_repository", Path::Sync, remove_repository, inject::state(), arg::text("repoId")},
        {"remove_worktree", Path::Async, remove_worktree, inject::state(), arg::text("path"),
         arg::text("name"), arg::flag("force")},
        {"rename_branch", Path::Async, remote::changing(), rename_branch, inject::state(), arg::text("path"),
         arg::text("branch"), arg::text("name")},
        {"rename_project", Path::Sync, rename_project, inject::state(), arg::text("projectId"),
         arg::text("name")},
        {"repo_status", Path::Async, remote::reading(RemoteAnswer::StatusWithoutWorktrees), repo_status,
         inject::app(), arg::text("path")},
        {"repository_own_config", Path::Sync, repository_own_config, arg::text("path")},
        {"reset", Path::Async, remote::changing(RemoteGuard::WithCount), reset, inject::state(),
         arg::text("path"), arg::text("id"), arg::text("mode")},
        {"reset_app_state", Path::Sync, reset_app_state, inject::app(), inject::state()},
        {"reset_preview", Path::Async, remote::reading(), reset_preview, arg::text("path"), arg::text("id")},
        {"resolve_conflict", Path::Async, resolve_conflict, inject::state(), arg::text("path"),
         arg::text("file"), arg::text("content")},
        {"restore_kept", Path::Async, remote::changing(RemoteGuard::WithCount), restore_kept, inject::state(),
         arg::text("path"), arg::text("refname")},
        {"revert_commit", Path::Async, remote::changing().with(RemoteIdentity::Author), revert_commit,
         inject::state(), arg::text("path"), arg::text("id"), arg::text("authorName"),
         arg::text("authorEmail")},
        {"save_conflict_result", Path::Async, save_conflict_result, inject::state(), arg::text("path"),
         arg::text("file"), arg::text("content")},
        {"set_agent_access", Path::Async, set_agent_access, inject::app(), inject::state(),
         arg::texts("repoIds"), arg::of<std::optional<json::Value>>("level")},
        {"set_agent_rules", Path::Async, set_agent_rules, inject::app(), inject::state(),
         arg::of<agent::Scope>("scope"), arg::opt_text("id"), arg::of<agent::Rules>("rules")},
        {"set_confirm_host_keys_over_https", Path::Sync, set_confirm_host_keys_over_https, inject::state(),
         arg::flag("on")},
        {"set_git_settings", Path::Sync, set_git_settings, inject::state(), arg::text("kind"),
         arg::opt_text("id"), arg::of<gitconfig::GitSettingsLayer>("settings")},
        {"set_host_published_keys", Path::Sync, set_host_published_keys, inject::state(), arg::text("host"),
         arg::opt_text("url")},
        {"set_log_days", Path::Sync, set_log_days, inject::state(), arg::u32("days")},
        {"set_merge_commit", Path::Sync, set_merge_commit, inject::state(), arg::text("kind"),
         arg::text("id"), arg::opt_flag("value")},
        {"set_project_auth", Path::Sync, set_project_auth, inject::state(), arg::text("projectId"),
         arg::opt_text("sshKeyPath"), arg::opt_flag("useAgent")},
        {"set_repository_auth", Path::Sync, set_repository_auth, inject::state(), arg::text("repoId"),
         arg::opt_text("sshKeyPath"), arg::opt_flag("useAgent")},
        {"set_session_rules", Path::Async, set_session_rules, inject::app(), inject::state(),
         arg::text("session"), arg::text("repoId"), arg::of<agent::Rules>("rules")},
        {"stage_paths", Path::Async, remote::changing(), stage_paths, inject::state(), arg::text("path"),
         arg::texts("paths")},
        {"start_align_job", Path::Sync, remote::job(), start_align_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::of<submodules::AlignPlan>("plan"), arg::opt_text("sshKeyPath"),
         arg::flag("useAgent")},
        {"start_check_job", Path::Sync, remote::job(), start_check_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::opt_text("remote"), arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_clone_job", Path::Sync, start_clone_job, inject::app(), inject::state(), arg::text("url"),
         arg::text("dest"), arg::flag("submodules"), arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_delete_remote_job", Path::Sync, remote::job(), start_delete_remote_job, inject::app(),
         inject::state(), arg::text("repoPath"), arg::text("remote"), arg::text("kind"), arg::text("name"),
         arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_fetch_job", Path::Sync, remote::job(), start_fetch_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_lfs_lock_job", Path::Sync, start_lfs_lock_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::of<lfs::LockAction>("action"), arg::opt_text("sshKeyPath"),
         arg::flag("useAgent")},
        {"start_lfs_pull_job", Path::Sync, remote::job(), start_lfs_pull_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_pull_all_job", Path::Sync, remote::job(), start_pull_all_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_pull_job", Path::Sync, remote::job(), start_pull_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::text("branch"), arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_push_job", Path::Sync, remote::job().or_default("setUpstream", remote::flag(false)),
         start_push_job, inject::app(), inject::state(), arg::text("repoPath"), arg::text("branch"),
         arg::text("remote"), arg::text("remoteBranch"), arg::flag("setUpstream"),
         arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"start_push_tag_job", Path::Sync, remote::job(), start_push_tag_job, inject::app(), inject::state(),
         arg::text("repoPath"), arg::text("tag"), arg::text("remote"), arg::opt_text("sshKeyPath"),
         arg::flag("useAgent")},
        {"start_update_submodules_job", Path::Sync, remote::job().or_default("paths", remote::none_listed()),
         start_update_submodules_job, inject::app(), inject::state(), arg::text("repoPath"),
         arg::texts("paths"), arg::opt_text("sshKeyPath"), arg::flag("useAgent")},
        {"stash_apply", Path::Async,
         remote::changing(RemoteGuard::WithCount).or_default("pop", remote::flag(false)), stash_apply,
         inject::state(), arg::text("path"), arg::u64("index"), arg::flag("pop")},
        {"stash_drop", Path::Async, remote::changing(), stash_drop, inject::state(), arg::text("path"),
         arg::u64("index")},
        {"stash_drop_many", Path::Async, remote::changing(), stash_drop_many, inject::state(),
         arg::text("path"), arg::numbers("indices")},
        {"stash_save", Path::Async,
         remote::changing(RemoteGuard::WithCount)
             .with(RemoteIdentity::AuthorOrBlank)
             .or_default("message", remote::blank())
             .or_default("includeUntracked", remote::flag(true)),
         stash_save, inject::state(), arg::text("path"), arg::text("message"), arg::flag("includeUntracked"),
         arg::text("authorName"), arg::text("authorEmail")},
        {"submodule_commits", Path::Async, remote::reading().always("limit", remote::count(200)),
         submodule_commits, arg::text("path"), arg::text("subPath"), arg::opt_u64("limit")},
        {"take_conflict_side", Path::Async, take_conflict_side, inject::state(), arg::text("path"),
         arg::text("file"), arg::text("side")},
        {"toggle_devtools", Path::Sync, toggle_devtools, inject::window()},
        {"track_branch", Path::Async, remote::changing(), track_branch, inject::state(), arg::text("path"),
         arg::text("branch"), arg::text("upstream")},
        {"trust_folder", Path::Sync, trust_folder, inject::state(), arg::text("path")},
        {"undo_commit", Path::Async, remote::changing(), undo_commit, inject::state(), arg::text("path")},
        {"unstage_paths", Path::Async, remote::changing(), unstage_paths, inject::state(), arg::text("path"),
         arg::texts("paths")},
        {"untrack_branch", Path::Async, remote::changing(), untrack_branch, inject::state(),
         arg::text("path"), arg::text("branch")},
        {"update_profile", Path::Sync, update_profile, inject::state(), arg::text("profileId"),
         arg::text("name"), arg::text("color"), arg::opt_text("sshKeyPath"), arg::flag("useAgent"),
         arg::opt_text("authorName"), arg::opt_text("authorEmail"), arg::opt_flag("alwaysMergeCommit")},
        {"working_changes", Path::Async, remote::reading(), working_changes, arg::text("path")},
        {"working_file_diff", Path::Async, remote::reading().or_default("staged", remote::flag(false)),
         working_file_diff, arg::text("path"), arg::text("filePath"), arg::flag("staged")},
        {"worktree_ignored_entries", Path::Async, worktree_ignored_entries, arg::text("path")},
        {"write_text_file", Path::Sync, write_text_file, arg::text("path"), arg::text("contents")},
    };
    // The span takes its length from the array, so adding a row needs no count updated elsewhere.
    // It owns nothing: it stays valid after the return only because the array is static, and a
    // plain local array here would leave callers with dangling rows. Within the rows, a name
    // passed to or_default or always repeats an argument name of the same row, as "pop" does in
    // stash_apply and "limit" in submodule_commits, so the two have to be renamed together.
    return table;
}

// The first step of invoke_handler, taken before the argument record is looked at. The result
// settles the whole call: with a row, run_command goes on to the body; with null, the caller is
// told the command was not found, Handled::No is returned and no body runs. The name column is
// therefore part of the interface to the front end, and renaming a row makes calls under the old
// name fail this way. The view is only read during the search and is not kept, so the caller's
// string need not outlive the call.
const Command* find_command(std::string_view name) {
    // Copies a pointer and a length, not the rows. The first lookup in the process also pays for
    // building the table; later ones find it ready. Both ends of the search below come from this
    // one span, as the iterators must belong to the same range.
    auto table = command_table();
    // Finds the first row whose name is not less than the one asked for, by halving the range:
    // about seven comparisons for the hundred-odd rows. This works only if the rows are sorted by
    // the same comparison the lambda makes, which goes character by character and not by
    // dictionary rules. The underscore comes before the lowercase letters, so
    // "check_host_published_keys" stands before "checkout" and "repo_status" before
    // "repository_own_config". A shorter name precedes its extensions, as "reset" does
    // "reset_app_state". A row out of place raises no error here, but it or its neighbours can
    // become impossible to find.
    auto row = std::lower_bound(table.begin(), table.end(), name,
                                [](const Command& c, std::string_view n) { return c.name < n; });
    // The search yields a position even when nothing matches, so both tests are needed. A name
    // after the last row, such as "zip", gives the end, which must not be dereferenced; that is
    // why this test comes first. Any other unknown name lands on a neighbour: "commit" stops at
    // "commit_context", and the empty name stops at the first row, "abort_merge". The comparison
    // of the full names turns these into null instead of running the wrong command. If two rows
    // shared a name, the first would be returned and the second never reached.
    if (row == table.end() || row->name != name) return nullptr;
    // Turns the iterator into a plain pointer, which lets null stand for no match. It points into
    // the table itself, so the caller must not delete it, and repeated lookups of one name give
    // the same address. Calls running at the same time share the row, which is const; what belongs
    // to a single call, such as its stop token, is kept in CommandCall instead.
    return &*row;
}

}  // namespace morvik::commands
