#include "commands/remote_dispatcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "app/app_state.hpp"
#include "commands/commit_commands.hpp"
#include "commands/fleet_commands.hpp"
#include "commands/history_commands.hpp"
#include "commands/job_commands.hpp"
#include "commands/preview_commands.hpp"
#include "commands/repository_reading_commands.hpp"
#include "commands/staging_commands.hpp"
#include "commands/working_tree_commands.hpp"
#include "fleet/remote_url_key.hpp"
#include "fleet/served_jobs.hpp"
#include "git/snapshot.hpp"
#include "git/working_changes.hpp"
#include "jobs/answer_dto.hpp"
#include "library/inherited_settings.hpp"

namespace morvik::commands {
namespace {

const std::set<std::string_view> served = {
    "open_repository", "repo_status", "working_changes", "commit_log",   "commit_detail",
    "commit_context",  "file_diff",   "cleanup_plan",    "list_stashes", "working_file_diff",
    "list_kept",       "stage_paths", "unstage_paths",   "create_commit"};
const std::set<std::string_view> jobs_served = {"start_fetch_job"};
const std::set<std::string_view> guarded = {"stage_paths", "unstage_paths", "create_commit",
                                            "start_fetch_job"};

Result<std::string> text_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::String) return fail(key + " is required");
    return value->text;
}

Result<std::uint64_t> count_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::Unsigned) return fail(key + " is required");
    return value->unsigned_number;
}

Result<std::vector<std::string>> text_list_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::Array) return fail(key + " is required");
    std::vector<std::string> texts;
    for (const auto& item : value->items)
        if (item.kind == json::Kind::String) texts.push_back(item.text);
    return texts;
}

bool flag_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    return value && value->kind == json::Kind::Bool && value->boolean;
}

std::string optional_text_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    return value && value->kind == json::Kind::String ? value->text : std::string{};
}

Result<library::Library> library_copy(app::AppState& state) {
    auto library = state.library.lock();
    if (!library) return fail(library.error());
    return **library;
}

// The library repository whose origin has the key of `url`. Two entries with that origin in
// different folders are refused rather than one picked by their order in the library.
Result<std::string> repository_by_origin(app::AppState& state, const std::string& url) {
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    const std::string key = fleet::normalize_remote_url(url);
    std::optional<std::string> found;
    for (const auto& entry : library->repos) {
        auto origin = fleet::origin_url(entry.path);
        if (!origin || fleet::normalize_remote_url(*origin) != key) continue;
        if (found && *found != entry.path) return fail("several repositories here have that origin");
        found = entry.path;
    }
    if (!found) return fail("no repository with origin " + url + " here");
    return *found;
}

std::string this_machine(app::AppHandle& app) {
    auto fleet = app.registry().find<fleet::Fleet>();
    if (!fleet) return "this machine";
    auto status = fleet::fleet_status(*fleet);
    return status.machine.value_or("this machine");
}

struct CommitIdentity {
    std::string name, email;
};

// The identity of the profile of the folder's library entry; a caller's own is never used.
Result<CommitIdentity> fleet_commit_identity(app::AppHandle& app, app::AppState& state,
                                             const std::string& folder) {
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    auto entry = std::ranges::find(library->repos, folder, &library::RepoEntry::path);
    if (entry == library->repos.end()) return fail("no such repository here");
    const auto* profile = library::find_profile(*library, entry->profile_id);
    if (profile && profile->author_name && profile->author_email)
        return CommitIdentity{*profile->author_name, *profile->author_email};
    auto fleet = app.registry().find<fleet::Fleet>();
    const std::string machine = fleet ? fleet::fleet_status(*fleet).machine.value_or("") : "";
    return fail(fmt::format("no commit identity on {}: set a name and email on the profile of {} there",
                            machine, entry->name));
}

std::uint64_t changed_count(const git::WorkingChanges& changes) {
    std::set<std::string> paths;
    for (const auto& change : changes.staged) paths.insert(change.path);
    for (const auto& change : changes.unstaged) paths.insert(change.path);
    for (const auto& path : changes.conflicted) paths.insert(path);
    return paths.size();
}

bool differs(const json::Value* expected, const std::optional<std::string>& actual) {
    if (!expected) return false;
    if (expected->kind == json::Kind::String) return actual != expected->text;
    return actual.has_value();
}

Status check_guard(app::AppHandle& app, const std::string& folder, const json::Value& args) {
    const auto* expect = args.find("expect");
    if (!expect || !expect->is_object()) return {};
    auto snapshot = git::snapshot_repository(folder, nullptr);
    if (!snapshot) return fail(snapshot.error());
    auto changes = git::working_changes(folder);
    if (!changes) return fail(changes.error());
    if (!differs(expect->find("head"), snapshot->head) &&
        !differs(expect->find("branch"), snapshot->current_branch))
        return {};
    const auto files = changed_count(*changes);
    return fail(fmt::format(
        "the repository on {} changed since you looked \u2014 now {} at {}, {} file{} changed \u2014 "
        "refresh, then "
        "try again. Nothing was done.",
        this_machine(app), snapshot->current_branch.value_or("a detached HEAD"),
        snapshot->head ? snapshot->head->substr(0, 7) : "no commit", files, files == 1 ? "" : "s"));
}

// A job command: the SSH settings come from the library entry, never from the caller; from its
// id on, the job's events also go to the calling machine.
Result<json::Value> start_job(app::AppHandle& app, app::AppState& state, const std::string& from,
                              const std::string& folder) {
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    auto entry = std::ranges::find(library->repos, folder, &library::RepoEntry::path);
    if (entry == library->repos.end()) return fail("no such repository here");
    auto auth = library::repository_auth(*library, entry->id);
    if (!auth) return fail("no such repository here");
    auto started = start_fetch_job(app, state, folder, auth->ssh_key_path, auth->use_agent);
    if (!started) return fail(started.error());
    if (auto fleet = app.registry().find<fleet::Fleet>()) fleet::relay_job_event(*fleet, *started, from);
    return json::Value::from_string(*started);
}

// {"repositories": the library's repositories that have an origin, with their name and place}.
Result<json::Value> fleet_repositories(app::AppState& state) {
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    std::vector<json::Value> rows;
    for (const auto& entry : library->repos) {
        auto origin = fleet::origin_url(entry.path);
        if (!origin) continue;
        rows.push_back(
            json::Value::object({{"name", json::Value::from_string(entry.name)},
                                 {"place", json::Value::from_string(fleet::repo_place(*library, entry, "?"))},
                                 {"url", json::Value::from_string(*origin)}}));
    }
    return json::Value::object({{"repositories", json::Value::array(std::move(rows))}});
}

// Only the machine that started a job here may answer its questions.
Result<json::Value> answer_served_job(app::AppHandle& app, const std::string& from, const json::Value& args) {
    auto job_id = text_argument(args, "jobId");
    if (!job_id) return fail(job_id.error());
    auto fleet = app.registry().find<fleet::Fleet>();
    auto state = app.registry().find<app::AppState>();
    const bool is_callers = fleet && [&] {
        auto guard = fleet::lock_fleet(*fleet);
        auto served = guard->served_jobs.find(*job_id);
        return served != guard->served_jobs.end() && served->second == from;
    }();
    if (!is_callers || !state) return fail(fmt::format("no job of {}'s waiting with id {}", from, *job_id));
    const auto* answer = args.find("answer");
    auto read = jobs::read_answer(answer ? *answer : json::Value::null());
    if (!read) return fail(read.error());
    if (auto answered = state->jobs->answer_job(*job_id, std::move(*read)); !answered)
        return fail(answered.error());
    return json::Value::null();
}

template <class T>
Result<json::Value> as_json(Result<T> answer) {
    if (!answer) return fail(answer.error());
    return json::encode(*answer);
}

Result<json::Value> run_on(app::AppHandle& app, app::AppState& state, const std::string& command,
                           const std::string& folder, const std::string& url, const json::Value& args) {
    if (command == "open_repository") {
        auto snapshot = open_repository(state, folder);
        if (!snapshot) return fail(snapshot.error());
        snapshot->path = url;
        snapshot->worktrees.clear();
        return json::encode(*snapshot);
    }
    if (command == "repo_status") {
        auto status = git::repo_status(folder);
        if (!status) return fail(status.error());
        publish_status_read(app, folder, *status);
        status->worktrees.clear();
        return json::encode(*status);
    }
    if (command == "working_changes") return as_json(working_changes(folder));
    if (command == "commit_log") {
        auto skip = count_argument(args, "skip");
        if (!skip) return fail(skip.error());
        auto limit = count_argument(args, "limit");
        if (!limit) return fail(limit.error());
        std::optional<git::LogFilter> filter;
        if (const auto* given = args.find("filter"); given && !given->is_null()) {
            auto read = json::decode<git::LogFilter>(*given);
            if (!read) return fail(read.error());
            filter = std::move(*read);
        }
        return as_json(commit_log(folder, *skip, *limit, filter));
    }
    if (command == "cleanup_plan") return as_json(cleanup_plan(folder));
    if (command == "list_stashes") return as_json(list_stashes(folder));
    if (command == "list_kept") return as_json(list_kept(folder));
    if (command == "commit_detail" || command == "commit_context" || command == "file_diff") {
        auto id = text_argument(args, "id");
        if (!id) return fail(id.error());
        if (command == "commit_detail") return as_json(commit_detail(folder, *id));
        if (command == "commit_context") return as_json(commit_context(folder, *id));
        auto file = text_argument(args, "filePath");
        if (!file) return fail(file.error());
        return as_json(file_diff(folder, *id, *file));
    }
    if (command == "working_file_diff") {
        auto file = text_argument(args, "filePath");
        if (!file) return fail(file.error());
        return as_json(working_file_diff(folder, *file, flag_argument(args, "staged")));
    }
    if (command == "create_commit") {
        auto identity = fleet_commit_identity(app, state, folder);
        if (!identity) return fail(identity.error());
        auto summary = text_argument(args, "summary");
        if (!summary) return fail(summary.error());
        return as_json(create_commit(state, folder, *summary, optional_text_argument(args, "description"),
                                     identity->name, identity->email));
    }
    auto paths = text_list_argument(args, "paths");
    if (!paths) return fail(paths.error());
    if (command == "stage_paths") return as_json(stage_paths(state, folder, *paths));
    return as_json(unstage_paths(state, folder, *paths));
}

}  // namespace

Result<json::Value> run_remote_command(app::AppHandle& app, const std::string& from,
                                       const std::string& command, const json::Value& args) {
    if (command == "answer_job_question") return answer_served_job(app, from, args);
    if (command == "fleet_repositories") {
        auto state = app.registry().find<app::AppState>();
        if (!state) return fail(command + " isn't available remotely");
        return fleet_repositories(*state);
    }
    // TODO(#35): fleet_identity, the remaining reading, changing and job commands of the remote table.
    if (!served.contains(command) && !jobs_served.contains(command))
        return fail(command + " isn't available remotely");
    auto state = app.registry().find<app::AppState>();
    if (!state) return fail(command + " isn't available remotely");
    auto url = text_argument(args, "path");
    if (!url) return fail(url.error());
    auto folder = repository_by_origin(*state, *url);
    if (!folder) return fail(folder.error());
    if (guarded.contains(command))
        if (auto guard = check_guard(app, *folder, args); !guard) return fail(guard.error());
    if (jobs_served.contains(command)) return start_job(app, *state, from, *folder);
    return run_on(app, *state, command, *folder, *url, args);
}

}  // namespace morvik::commands
