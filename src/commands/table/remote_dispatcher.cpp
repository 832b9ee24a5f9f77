// What another machine of the fleet may run here: the fleet's own calls (its repositories, the
// answers to its jobs' questions, this machine's identity) and the rows of the command table that
// say how they are served, found by the caller's origin URL, behind the `expect` guard, with this
// machine's identity and SSH settings, decoded and run by the row itself.
#include "commands/table/remote_dispatcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "app/app_state.hpp"
#include "commands/fleet/fleet_commands.hpp"
#include "commands/table/command_table.hpp"
#include "core/nul_in_text.hpp"
#include "core/unicode_text.hpp"
#include "fleet/remote_url_key.hpp"
#include "fleet/served_jobs.hpp"
#include "git/snapshot/snapshot.hpp"
#include "git/work_tree/working_changes.hpp"
#include "jobs/answer_dto.hpp"
#include "jobs/job_registry.hpp"
#include "library/inherited_settings.hpp"

namespace morvik::commands {
namespace {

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

bool count_differs(const json::Value* expected, std::uint64_t actual) {
    return expected && expected->kind == json::Kind::Unsigned && expected->unsigned_number != actual;
}

// The caller's last view, when it sent one as an object, against the repository as it is now.
Status check_guard(app::AppHandle& app, const std::string& folder, const json::Value& args,
                   RemoteGuard guard) {
    const auto* expect = args.find("expect");
    if (!expect || !expect->is_object()) return {};
    auto snapshot = git::snapshot_repository(folder, nullptr);
    if (!snapshot) return fail(snapshot.error());
    auto changes = git::working_changes(folder);
    if (!changes) return fail(changes.error());
    const auto files = changed_count(*changes);
    if (!differs(expect->find("head"), snapshot->head) &&
        !differs(expect->find("branch"), snapshot->current_branch) &&
        !(guard == RemoteGuard::WithCount && count_differs(expect->find("changed"), files)))
        return {};
    return fail(fmt::format(
        "the repository on {} changed since you looked \u2014 now {} at {}, {} file{} changed \u2014 "
        "refresh, then "
        "try again. Nothing was done.",
        this_machine(app), snapshot->current_branch.value_or("a detached HEAD"),
        snapshot->head ? snapshot->head->substr(0, 7) : "no commit", files, files == 1 ? "" : "s"));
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
    auto job_id = decode_argument<std::string>(args, "answer_job_question", "jobId");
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

// {"name", "email"} of this machine's profile for the folder, or null without one.
json::Value fleet_identity(app::AppHandle& app, app::AppState& state, const std::string& folder) {
    auto identity = fleet_commit_identity(app, state, folder);
    if (!identity) return json::Value::null();
    return json::Value::object({{"email", json::Value::from_string(identity->email)},
                                {"name", json::Value::from_string(identity->name)}});
}

// The value takes the key's first place and any repeat of the key goes: a call from the wire may
// repeat a key, and the decoder reads the last one, which must be ours (a caller's identity or
// SSH settings are never taken).
void set_member(json::Value& record, std::string_view key, json::Value value) {
    auto same_key = [&](const json::Member& member) { return member.key == key; };
    auto first = std::ranges::find_if(record.members, same_key);
    if (first == record.members.end()) {
        record.add(std::string(key), std::move(value));
        return;
    }
    first->value = std::move(value);
    record.members.erase(std::remove_if(std::next(first), record.members.end(), same_key),
                         record.members.end());
}

// One call on one repository: the folder found by its origin and the caller's arguments.
struct Call {
    app::AppHandle& app;
    app::AppState& state;
    const Command& row;
    const std::string& folder;
    const json::Value& args;
};

// The identity the row asks for, in the keys its body reads; a caller's own is never taken.
Status put_identity(const Call& call, json::Value& args) {
    const RemoteIdentity wanted = call.row.remote.identity;
    if (wanted == RemoteIdentity::None) return {};
    bool needed = wanted == RemoteIdentity::Author;
    if (wanted == RemoteIdentity::TaggerForMessage) {
        auto message = decode_argument<std::optional<std::string>>(args, call.row.name, "message");
        if (!message) return fail(message.error());
        needed = !trim(message->value_or("")).empty();
    }
    CommitIdentity identity;
    if (needed || wanted == RemoteIdentity::AuthorOrBlank) {
        auto found = fleet_commit_identity(call.app, call.state, call.folder);
        if (!found && needed) return fail(found.error());
        if (found) identity = std::move(*found);
    }
    const bool tagger = wanted == RemoteIdentity::TaggerForMessage;
    set_member(args, tagger ? "taggerName" : "authorName", json::Value::from_string(identity.name));
    set_member(args, tagger ? "taggerEmail" : "authorEmail", json::Value::from_string(identity.email));
    return {};
}

// A job's SSH settings come from the library entry, never from the caller.
Status put_ssh_settings(const Call& call, json::Value& args) {
    auto library = library_copy(call.state);
    if (!library) return fail(library.error());
    auto entry = std::ranges::find(library->repos, call.folder, &library::RepoEntry::path);
    if (entry == library->repos.end()) return fail("no such repository here");
    auto auth = library::repository_auth(*library, entry->id);
    if (!auth) return fail("no such repository here");
    set_member(args, "sshKeyPath",
               auth->ssh_key_path ? json::Value::from_string(*auth->ssh_key_path) : json::Value::null());
    set_member(args, "useAgent", json::Value::from_bool(auth->use_agent));
    return {};
}

// The arguments the row's body reads: the caller's, with the folder in place of the origin URL,
// the row's defaults and fixed values, this machine's identity and SSH settings.
Result<json::Value> served_arguments(const Call& call) {
    const RemoteUse& use = call.row.remote;
    json::Value args = call.args.is_object() ? call.args : json::Value::object();
    set_member(args, use.folder_key, json::Value::from_string(call.folder));
    for (const auto& given : use.defaults)
        if (!args.find(given.key)) set_member(args, given.key, given.value);
    for (const auto& given : use.fixed) set_member(args, given.key, given.value);
    if (use.starts_job)
        if (auto put = put_ssh_settings(call, args); !put) return fail(put.error());
    if (auto put = put_identity(call, args); !put) return fail(put.error());
    return args;
}

// The answer as the caller may see it: the folder's own places stay here.
json::Value as_seen_remotely(json::Value answer, RemoteAnswer form, const std::string& url) {
    if (form == RemoteAnswer::Same || !answer.is_object()) return answer;
    if (form == RemoteAnswer::SnapshotByOrigin) set_member(answer, "path", json::Value::from_string(url));
    set_member(answer, "worktrees", json::Value::array());
    return answer;
}

Result<json::Value> run_served(const Call& call, const std::string& from, const std::string& url) {
    auto args = served_arguments(call);
    if (!args) return fail(args.error());
    if (!call.row.run) return fail(std::string(call.row.name) + " isn't available remotely");
    const CommandCall served{std::string(call.row.name), std::move(*args), &call.app, nullptr, nullptr};
    auto answer = call.row.run(served);
    if (!answer) return fail(answer.error());
    // From its id on, a started job's events also go to the calling machine.
    if (call.row.remote.starts_job && answer->kind == json::Kind::String)
        if (auto fleet = call.app.registry().find<fleet::Fleet>())
            fleet::relay_job_event(*fleet, answer->text, from);
    return as_seen_remotely(std::move(*answer), call.row.remote.answer, url);
}

// The command table's refusal of a text holding NUL, for any argument of the call, also those the
// row never reads.
Status refuse_nul_texts(const std::string& command, const json::Value& args) {
    for (const auto& member : args.members)
        if (auto refused = nul_in_json_texts(member.value))
            return fail(invalid_args_text(member.key, command, *refused));
    return {};
}

}  // namespace

Result<json::Value> run_remote_command(app::AppHandle& app, const std::string& from,
                                       const std::string& command, const json::Value& args) {
    if (auto refused = refuse_nul_texts(command, args); !refused) return fail(refused.error());
    if (command == "answer_job_question") return answer_served_job(app, from, args);
    auto state = app.registry().find<app::AppState>();
    if (command == "fleet_repositories") {
        if (!state) return fail(command + " isn't available remotely");
        return fleet_repositories(*state);
    }
    const Command* row = find_command(command);
    const bool is_identity = command == "fleet_identity";
    if ((!is_identity && (!row || !row->remote.served)) || !state)
        return fail(command + " isn't available remotely");
    auto url = decode_argument<std::string>(args, command, "path");
    if (!url) return fail(url.error());
    auto folder = repository_by_origin(*state, *url);
    if (!folder) return fail(folder.error());
    if (is_identity) return fleet_identity(app, *state, *folder);
    if (row->remote.guard != RemoteGuard::None)
        if (auto guard = check_guard(app, *folder, args, row->remote.guard); !guard)
            return fail(guard.error());
    return run_served(Call{app, *state, *row, *folder, args}, from, *url);
}

}  // namespace morvik::commands
