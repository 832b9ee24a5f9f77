/*
 * Runs a named command that another machine of the fleet asks for on one of this machine's
 * repositories, and answers in JSON. The caller names the repository by its origin URL;
 * run_remote_command turns that into a local folder, compares the caller's last view with the
 * present state when the command asks for it, and looks the command up in a table. A table row
 * either runs at once for its answer or starts a job whose id is the answer. Commit identities and
 * SSH settings are looked up in this machine's library. Errors travel back as the text of a failed
 * Result, and an argument is checked before the command that needs it is called.
 */
#include "commands/remote_dispatcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/app_state.hpp"
#include "commands/submodule_commands.hpp"
#include "commands/arguments.hpp"
#include "commands/branch_commands.hpp"
#include "commands/checkout_commands.hpp"
#include "commands/commit_commands.hpp"
#include "commands/fleet_commands.hpp"
#include "commands/history_commands.hpp"
#include "commands/job_commands.hpp"
#include "commands/kept_commands.hpp"
#include "commands/lfs_commands.hpp"
#include "commands/merge_commands.hpp"
#include "commands/pick_commands.hpp"
#include "commands/preview_commands.hpp"
#include "commands/repository_reading_commands.hpp"
#include "commands/reset_commands.hpp"
#include "commands/staging_commands.hpp"
#include "commands/stash_commands.hpp"
#include "commands/working_tree_commands.hpp"
#include "core/nul_in_text.hpp"
#include "core/unicode_text.hpp"
#include "fleet/remote_url_key.hpp"
#include "fleet/served_jobs.hpp"
#include "git/snapshot.hpp"
#include "git/working_changes.hpp"
#include "jobs/answer_dto.hpp"
#include "library/inherited_settings.hpp"
#include "submodules/align_plan.hpp"

namespace morvik::commands {
namespace {

// Which changing commands check the caller's last view first, and whether that view's count of
// changed files takes part.
enum class Guard { None, Plain, WithCount };

// An absent key and a value of another kind get the same refusal, so the caller learns which key
// to correct but not which of the two was wrong. An empty text is accepted and left to the command
// to judge.
Result<std::string> text_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::String) return fail(key + " is required");
    return value->text;
}

// Only a value the parser holds as Unsigned passes; a number held as any other kind is refused
// like a missing one, so no sign or range conversion happens here.
Result<std::uint64_t> count_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::Unsigned) return fail(key + " is required");
    return value->unsigned_number;
}

// The value itself must be an array, but items in it that are not texts are skipped: ["a", 5, "b"]
// gives a and b. An empty array is a valid, empty list.
Result<std::vector<std::string>> text_list_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::Array) return fail(key + " is required");
    std::vector<std::string> texts;
    for (const auto& item : value->items)
        if (item.kind == json::Kind::String) texts.push_back(item.text);
    return texts;
}

// For flags whose absence means false: a missing key and a value that is not a Bool both read as
// false. Where the difference between unset and false matters, use optional_flag_argument.
bool flag_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    return value && value->kind == json::Kind::Bool && value->boolean;
}

// Folds absent, wrong kind and empty into one empty text, for arguments such as a description
// where the command needs no distinction. optional_given_text keeps absence apart.
std::string optional_text_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    return value && value->kind == json::Kind::String ? value->text : std::string{};
}

// Copies the whole library while the lock is held and lets the lock go on return. Callers can then
// read origins and profiles from disk or compare entries at length without blocking others, but
// they work on a state that may already have been changed; two calls in one request can see
// different libraries.
Result<library::Library> library_copy(app::AppState& state) {
    auto library = state.library.lock();
    if (!library) return fail(library.error());
    return **library;
}

// The library repository whose origin has the key of `url`. Two entries with that origin in
// different folders are refused rather than one picked by their order in the library.
Result<std::string> repository_by_origin(app::AppState& state, const std::string& url) {
    // The URLs are compared by their normalized key and not as text, so the caller's spelling of
    // the URL need not match the one stored in the repository.
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    const std::string key = fleet::normalize_remote_url(url);
    std::optional<std::string> found;
    for (const auto& entry : library->repos) {
        auto origin = fleet::origin_url(entry.path);
        // An entry whose origin cannot be read is passed over like one with another origin, so one
        // broken or origin-less folder does not stop the search.
        if (!origin || fleet::normalize_remote_url(*origin) != key) continue;
        // The scan goes on after the first match because only a later entry can reveal a second
        // folder. With entries /a and /b sharing the key the call is refused; with /a listed twice
        // the paths are equal and /a is returned.
        if (found && *found != entry.path) return fail("several repositories here have that origin");
        found = entry.path;
    }
    if (!found) return fail("no repository with origin " + url + " here");
    return *found;
}

// A name for messages only. It falls back to a general phrase both when no fleet is registered and
// when the fleet has no machine name, so the sentence it goes into still reads well.
std::string this_machine(app::AppHandle& app) {
    auto fleet = app.registry().find<fleet::Fleet>();
    if (!fleet) return "this machine";
    auto status = fleet::fleet_status(*fleet);
    return status.machine.value_or("this machine");
}

// Default construction gives two empty texts, which stash and tag commands pass on when they go
// ahead without an identity.
struct CommitIdentity {
    std::string name, email;
};

// The identity of the profile of the folder's library entry; a caller's own is never used.
Result<CommitIdentity> fleet_commit_identity(app::AppHandle& app, app::AppState& state,
                                             const std::string& folder) {
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    // The folder came from an earlier copy of the library, so the entry may have been removed
    // since; that is why the lookup can still fail here.
    auto entry = std::ranges::find(library->repos, folder, &library::RepoEntry::path);
    if (entry == library->repos.end()) return fail("no such repository here");
    const auto* profile = library::find_profile(*library, entry->profile_id);
    // Both parts must be set. A profile with a name but no email counts as no identity, so a
    // commit never gets one half from the profile and the other from elsewhere.
    if (profile && profile->author_name && profile->author_email)
        return CommitIdentity{*profile->author_name, *profile->author_email};
    auto fleet = app.registry().find<fleet::Fleet>();
    const std::string machine = fleet ? fleet::fleet_status(*fleet).machine.value_or("") : "";
    return fail(fmt::format("no commit identity on {}: set a name and email on the profile of {} there",
                            machine, entry->name));
}

// Counts distinct paths, not changes, by collecting the three lists in one set. With a.txt both
// staged and unstaged and b.txt conflicted, the lists hold three rows but the count is 2. The
// caller's "changed" figure has to be counted the same way for the guard to agree.
std::uint64_t changed_count(const git::WorkingChanges& changes) {
    std::set<std::string> paths;
    for (const auto& change : changes.staged) paths.insert(change.path);
    for (const auto& change : changes.unstaged) paths.insert(change.path);
    for (const auto& path : changes.conflicted) paths.insert(path);
    return paths.size();
}

// Three cases: no expectation given never differs; an expected text differs from any other text
// and from no value at all; an expectation of another kind, such as null, means that no value was
// seen. So null against a detached HEAD agrees, while null against branch main differs.
bool differs(const json::Value* expected, const std::optional<std::string>& actual) {
    if (!expected) return false;
    if (expected->kind == json::Kind::String) return actual != expected->text;
    return actual.has_value();
}

// Unlike differs, a value that is not an unsigned number counts as no expectation, because a count
// is always present and null could not stand for a state that was seen.
bool count_differs(const json::Value* expected, std::uint64_t actual) {
    return expected && expected->kind == json::Kind::Unsigned && expected->unsigned_number != actual;
}

// Compares the "expect" object in the arguments with the repository as it is now, before a
// changing command runs. The check and the command are separate steps, each reading the repository
// for itself. Success means that every expectation given holds, not that one was given.
Status check_guard(app::AppHandle& app, const std::string& folder, const json::Value& args, Guard guard) {
    const auto* expect = args.find("expect");
    // The check is the caller's choice: without an "expect" object the command goes ahead, and the
    // repository is not read for it at all.
    if (!expect || !expect->is_object()) return {};
    // No stored remote checks are passed, as only the head and the current branch are used from
    // this snapshot.
    auto snapshot = git::snapshot_repository(folder, nullptr);
    if (!snapshot) return fail(snapshot.error());
    auto changes = git::working_changes(folder);
    if (!changes) return fail(changes.error());
    const auto files = changed_count(*changes);
    // All comparisons must agree to pass. The count takes part only under WithCount: if the caller
    // saw 2 changed files and there are now 3, checkout is refused but create_branch is not,
    // provided head and branch are the same.
    if (!differs(expect->find("head"), snapshot->head) &&
        !differs(expect->find("branch"), snapshot->current_branch) &&
        !(guard == Guard::WithCount && count_differs(expect->find("changed"), files)))
        return {};
    // The message gives the present state, so the caller can see what moved: for example, on main
    // with one changed file it reads "now main at", the first seven characters of the head, then
    // "1 file changed". The count is shown under Plain too, though it was not compared.
    return fail(fmt::format(
        "the repository on {} changed since you looked \u2014 now {} at {}, {} file{} changed \u2014 "
        "refresh, then "
        "try again. Nothing was done.",
        this_machine(app), snapshot->current_branch.value_or("a detached HEAD"),
        snapshot->head ? snapshot->head->substr(0, 7) : "no commit", files, files == 1 ? "" : "s"));
}

// {"repositories": the library's repositories that have an origin, with their name and place}.
Result<json::Value> fleet_repositories(app::AppState& state) {
    // Origins are read from the copy, after the library lock is gone, so a slow folder does not
    // hold up other users of the library.
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    std::vector<json::Value> rows;
    for (const auto& entry : library->repos) {
        auto origin = fleet::origin_url(entry.path);
        // A repository without a readable origin is left out because the caller could not address
        // it: the "path" of every later call is matched by origin.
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
    // The immediately called lambda limits the fleet lock to the lookup. The lock is gone before
    // the job is answered below, so answering never runs under it.
    const bool is_callers = fleet && [&] {
        auto guard = fleet::lock_fleet(*fleet);
        auto served = guard->served_jobs.find(*job_id);
        return served != guard->served_jobs.end() && served->second == from;
    }();
    // One refusal covers an unknown id, a job started by another machine and a missing fleet or
    // state, so the reply does not tell these apart. It comes before the answer is read, so a
    // caller that does not own the job gets no judgement of its answer.
    if (!is_callers || !state) return fail(fmt::format("no job of {}'s waiting with id {}", from, *job_id));
    const auto* answer = args.find("answer");
    // A missing "answer" is passed on as null, which leaves read_answer to decide whether that is
    // an answer.
    auto read = jobs::read_answer(answer ? *answer : json::Value::null());
    if (!read) return fail(read.error());
    if (auto answered = state->jobs->answer_job(*job_id, std::move(*read)); !answered)
        return fail(answered.error());
    return json::Value::null();
}

// Joins the typed commands to the JSON reply: an error keeps its text, and a value goes through
// json::encode, which must therefore know the type T of every command wrapped this way.
template <class T>
Result<json::Value> as_json(Result<T> answer) {
    if (!answer) return fail(answer.error());
    return json::encode(*answer);
}

// One call on one repository: the folder found by its origin and the caller's arguments.
struct Call {
    // All five members are references, and folder and url refer to locals of run_remote_command. A
    // Call is good only until that function returns, so a starter must not let its job keep the
    // Call or a pointer into it.
    app::AppHandle& app;
    app::AppState& state;
    const std::string& folder;
    const std::string& url;
    const json::Value& args;
};

// Filled by start_job from the library and handed to the starter as a separate parameter, which
// keeps it apart from the caller's arguments in Call.
struct SshSettings {
    std::optional<std::string> key_path;
    bool use_agent = false;
};

using Runner = Result<json::Value> (*)(const Call&);
using Starter = Result<std::string> (*)(const Call&, const SshSettings&);

// A served command: either run at once for its answer, or started as a job.
struct RemoteCommand {
    // Exactly one of run and start is set in each row of the table. The rows rely on this member
    // order: {Guard::Plain, f} sets run, and {Guard::Plain, nullptr, f} sets start.
    Guard guard = Guard::None;
    Runner run = nullptr;
    Starter start = nullptr;
};

// Keeps three cases apart: absent or null gives an empty optional, an array gives its texts, and
// any other kind is an error. A malformed list is thus not mistaken for no list, which for
// discard_changes is a different request.
Result<std::optional<std::vector<std::string>>> optional_text_list_argument(const json::Value& args,
                                                                            const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->is_null()) return std::optional<std::vector<std::string>>{};
    auto texts = text_list_argument(args, key);
    if (!texts) return fail(texts.error());
    return std::optional<std::vector<std::string>>{std::move(*texts)};
}

// Keeps unset apart from false, so that the called command can choose its own default. A value of
// another kind counts as unset, not as an error.
std::optional<bool> optional_flag_argument(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::Bool) return std::nullopt;
    return value->boolean;
}

// Absent and wrong kind both give no value, while an empty text is returned as given;
// optional_text_argument would merge the two.
std::optional<std::string> optional_given_text(const json::Value& args, const std::string& key) {
    const auto* value = args.find(key);
    if (!value || value->kind != json::Kind::String) return std::nullopt;
    return value->text;
}

// Stricter than text_list_argument: one item that is not an unsigned number refuses the whole
// list. With [0, "1", 2] nothing is dropped, rather than stashes 0 and 2 alone.
Result<std::vector<std::uint64_t>> indices_argument(const json::Value& args) {
    const auto* value = args.find("indices");
    if (!value || value->kind != json::Kind::Array) return fail("indices is required");
    std::vector<std::uint64_t> indices;
    for (const auto& item : value->items) {
        if (item.kind != json::Kind::Unsigned) return fail("indices must be numbers");
        indices.push_back(item.unsigned_number);
    }
    return indices;
}

// Goes through the same command as a local opening, then rewrites the reply: the path becomes the
// URL the caller sent, since that is what it uses to address the repository in later calls, and
// the worktrees are left out.
Result<json::Value> open_remote_repository(const Call& call) {
    auto snapshot = open_repository(call.state, call.folder);
    if (!snapshot) return fail(snapshot.error());
    snapshot->path = call.url;
    snapshot->worktrees.clear();
    return json::encode(*snapshot);
}

Result<json::Value> remote_repo_status(const Call& call) {
    auto status = git::repo_status(call.folder);
    if (!status) return fail(status.error());
    // Publishing must come before the worktrees are cleared. The fleet is given the status as it
    // was read; only the reply to the caller is shortened.
    publish_status_read(call.app, call.folder, *status);
    status->worktrees.clear();
    return json::encode(*status);
}

// The filter may be absent or null, which means none, but one that is given and cannot be decoded
// is an error instead of an unfiltered log. It is read first, so its error is reported ahead of a
// missing skip or limit.
Result<json::Value> remote_commit_log(const Call& call) {
    std::optional<git::LogFilter> filter;
    if (const auto* given = call.args.find("filter"); given && !given->is_null()) {
        auto read = json::decode<git::LogFilter>(*given);
        if (!read) return fail(read.error());
        filter = std::move(*read);
    }
    auto skip = count_argument(call.args, "skip");
    if (!skip) return fail(skip.error());
    auto limit = count_argument(call.args, "limit");
    if (!limit) return fail(limit.error());
    return as_json(commit_log(call.folder, *skip, *limit, filter));
}

// A command whose only argument is one text, run on the folder.
template <auto Body>
Result<json::Value> with_text(const Call& call, const char* key) {
    // Body is a function fixed at compile time, so each use becomes a function of its own. The key
    // is still a run-time parameter, which is why table rows wrap these helpers in a lambda to get
    // the Runner signature.
    auto text = text_argument(call.args, key);
    if (!text) return fail(text.error());
    return as_json(Body(call.folder, *text));
}

// As with_text, but for commands that change the repository: these also take the application state
// ahead of the folder.
template <auto Body>
Result<json::Value> changing_with_text(const Call& call, const char* key) {
    auto text = text_argument(call.args, key);
    if (!text) return fail(text.error());
    return as_json(Body(call.state, call.folder, *text));
}

// The keys must be given in the order of Body's parameters. Both values are texts, so swapped keys
// would compile and pass the arguments the wrong way round.
template <auto Body>
Result<json::Value> changing_with_texts(const Call& call, const char* first_key, const char* second_key) {
    auto first = text_argument(call.args, first_key);
    if (!first) return fail(first.error());
    auto second = text_argument(call.args, second_key);
    if (!second) return fail(second.error());
    return as_json(Body(call.state, call.folder, *first, *second));
}

// The list must be present, yet it may be empty, also because all its items were skipped as not
// being texts; Body then gets an empty vector.
template <auto Body>
Result<json::Value> changing_with_list(const Call& call, const char* key) {
    auto texts = text_list_argument(call.args, key);
    if (!texts) return fail(texts.error());
    return as_json(Body(call.state, call.folder, *texts));
}

// A picking command: the identity of this machine's profile, then the commit id.
template <auto Body>
Result<json::Value> picking(const Call& call) {
    // The identity is looked up before the id is read, so a profile without name or email is
    // reported first. Since no key is needed, picking<cherry_pick> already has the Runner
    // signature and stands in the table without a lambda.
    auto identity = fleet_commit_identity(call.app, call.state, call.folder);
    if (!identity) return fail(identity.error());
    auto id = text_argument(call.args, "id");
    if (!id) return fail(id.error());
    return as_json(Body(call.state, call.folder, *id, identity->name, identity->email));
}

Result<json::Value> remote_file_diff(const Call& call) {
    auto id = text_argument(call.args, "id");
    if (!id) return fail(id.error());
    auto file = text_argument(call.args, "filePath");
    if (!file) return fail(file.error());
    return as_json(file_diff(call.folder, *id, *file));
}

// A missing "staged" reads as false, which selects the diff from the index to the work tree.
Result<json::Value> remote_working_file_diff(const Call& call) {
    auto file = text_argument(call.args, "filePath");
    if (!file) return fail(file.error());
    return as_json(working_file_diff(call.folder, *file, flag_argument(call.args, "staged")));
}

Result<json::Value> remote_merge_preview(const Call& call) {
    auto source = text_argument(call.args, "source");
    if (!source) return fail(source.error());
    // The target is passed on as an optional, so merge_preview itself decides what having none
    // means; only the source is required.
    return as_json(merge_preview(call.folder, optional_given_text(call.args, "target"), *source));
}

Result<json::Value> remote_fleet_identity(const Call& call) {
    auto identity = fleet_commit_identity(call.app, call.state, call.folder);
    // Here a missing identity is an answer, not a failure: any reason for not having one gives
    // null, and the error text is dropped.
    if (!identity) return json::Value::null();
    return json::Value::object({{"email", json::Value::from_string(identity->email)},
                                {"name", json::Value::from_string(identity->name)}});
}

// The optional itself is handed on, so discard_changes can tell an absent list from an empty one.
Result<json::Value> remote_discard_changes(const Call& call) {
    auto paths = optional_text_list_argument(call.args, "paths");
    if (!paths) return fail(paths.error());
    return as_json(discard_changes(call.state, call.folder, *paths));
}

// The summary is required but the description is not; a missing one is passed as an empty text.
// Name and email come from the profile, and any such fields among the arguments are not read.
Result<json::Value> remote_create_commit(const Call& call) {
    auto identity = fleet_commit_identity(call.app, call.state, call.folder);
    if (!identity) return fail(identity.error());
    auto summary = text_argument(call.args, "summary");
    if (!summary) return fail(summary.error());
    return as_json(create_commit(call.state, call.folder, *summary,
                                 optional_text_argument(call.args, "description"), identity->name,
                                 identity->email));
}

Result<json::Value> remote_checkout(const Call& call) {
    const auto* given = call.args.find("target");
    // A missing target is decoded as null, so that the decoder's own error describes what is wrong
    // instead of a second message kept here.
    auto target = json::decode<git::CheckoutTarget>(given ? *given : json::Value::null());
    if (!target) return fail(target.error());
    return as_json(checkout(call.state, call.folder, *target));
}

Result<json::Value> remote_create_tag(const Call& call) {
    const std::string message = optional_text_argument(call.args, "message");
    CommitIdentity tagger;
    // An identity is asked for only when the message has more than blanks. A tag with the message
    // "  " can therefore be made on a machine whose profile has no name or email, with empty
    // tagger texts; with the message "v1" the same call is refused. The message is passed on
    // untrimmed.
    if (!trim(message).empty()) {
        auto identity = fleet_commit_identity(call.app, call.state, call.folder);
        if (!identity) return fail(identity.error());
        tagger = std::move(*identity);
    }
    auto name = text_argument(call.args, "name");
    if (!name) return fail(name.error());
    auto at = text_argument(call.args, "at");
    if (!at) return fail(at.error());
    return as_json(create_tag(call.state, call.folder, *name, *at, message, tagger.name, tagger.email));
}

Result<json::Value> remote_merge_into(const Call& call) {
    auto identity = fleet_commit_identity(call.app, call.state, call.folder);
    if (!identity) return fail(identity.error());
    // All three stay optional up to merge_into, so a caller that leaves them out is not taken to
    // have said false or named an empty target.
    auto target = optional_given_text(call.args, "target");
    auto start_conflicts = optional_flag_argument(call.args, "startConflicts");
    auto no_ff = optional_flag_argument(call.args, "noFf");
    auto source = text_argument(call.args, "source");
    if (!source) return fail(source.error());
    return as_json(merge_into(call.state, call.folder, target, *source, identity->name, identity->email,
                              start_conflicts, no_ff));
}

Result<json::Value> remote_stash_save(const Call& call) {
    auto identity = fleet_commit_identity(call.app, call.state, call.folder);
    // Unlike a commit, a stash does not need an identity: when there is none, empty name and email
    // are passed and the error is dropped.
    const CommitIdentity author = identity ? *identity : CommitIdentity{};
    const auto* untracked = call.args.find("includeUntracked");
    // The default is true here, so flag_argument, which defaults to false, cannot be used. Only an
    // explicit Bool false leaves untracked files out; absent, null or a text all include them.
    const bool include_untracked = !untracked || untracked->kind != json::Kind::Bool || untracked->boolean;
    return as_json(stash_save(call.state, call.folder, optional_text_argument(call.args, "message"),
                              include_untracked, author.name, author.email));
}

// The index is required, while a missing "pop" reads as false, so the caller has to ask for it
// explicitly.
Result<json::Value> remote_stash_apply(const Call& call) {
    auto index = count_argument(call.args, "index");
    if (!index) return fail(index.error());
    return as_json(stash_apply(call.state, call.folder, *index, flag_argument(call.args, "pop")));
}

Result<json::Value> remote_stash_drop(const Call& call) {
    auto index = count_argument(call.args, "index");
    if (!index) return fail(index.error());
    return as_json(stash_drop(call.state, call.folder, *index));
}

// The whole list goes to stash_drop_many in one call, with its order and any duplicates kept as
// the caller sent them.
Result<json::Value> remote_stash_drop_many(const Call& call) {
    auto indices = indices_argument(call.args);
    if (!indices) return fail(indices.error());
    return as_json(stash_drop_many(call.state, call.folder, *indices));
}

// Starts the job and returns its id, not the outcome of the push. Texts are checked in the order
// branch, remote, remoteBranch, and the first bad one is reported; a missing "setUpstream" reads
// as false.
Result<std::string> remote_push(const Call& call, const SshSettings& ssh) {
    auto branch = text_argument(call.args, "branch");
    if (!branch) return fail(branch.error());
    auto remote = text_argument(call.args, "remote");
    if (!remote) return fail(remote.error());
    auto remote_branch = text_argument(call.args, "remoteBranch");
    if (!remote_branch) return fail(remote_branch.error());
    return start_push_job(call.app, call.state, call.folder, *branch, *remote, *remote_branch,
                          flag_argument(call.args, "setUpstream"), ssh.key_path, ssh.use_agent);
}

Result<std::string> remote_push_tag(const Call& call, const SshSettings& ssh) {
    auto tag = text_argument(call.args, "tag");
    if (!tag) return fail(tag.error());
    auto remote = text_argument(call.args, "remote");
    if (!remote) return fail(remote.error());
    return start_push_tag_job(call.app, call.state, call.folder, *tag, *remote, ssh.key_path, ssh.use_agent);
}

Result<std::string> remote_delete_on_remote(const Call& call, const SshSettings& ssh) {
    auto remote = text_argument(call.args, "remote");
    if (!remote) return fail(remote.error());
    // Passed on as plain text: only its presence is checked here, and its meaning is left to the
    // job.
    auto kind = text_argument(call.args, "kind");
    if (!kind) return fail(kind.error());
    auto name = text_argument(call.args, "name");
    if (!name) return fail(name.error());
    return start_delete_remote_job(call.app, call.state, call.folder, *remote, *kind, *name, ssh.key_path,
                                   ssh.use_agent);
}

// The plan as the other machine sent it, its identity included.
Result<std::string> remote_align(const Call& call, const SshSettings& ssh) {
    const auto* given = call.args.find("plan");
    auto plan = submodules::read_align_plan(given ? *given : json::Value::null());
    // The prefix names the argument at fault, as the reader's error speaks only of what it found
    // inside the plan.
    if (!plan) return fail("plan: " + plan.error());
    return start_align_job(call.app, call.state, call.folder, *plan, ssh.key_path, ssh.use_agent);
}

// The commands another machine may run here.
const std::map<std::string_view, RemoteCommand>& remote_commands() {
    // Built once, on the first call, and shared read-only afterwards. The string_view keys point
    // at literals, which live as long as the program; a key made from a temporary string would
    // dangle. Rows that begin with .run keep Guard::None, so they run without comparing the
    // caller's view: these are the reading commands and abort_merge. A command not listed here is
    // refused, except the two that run_remote_command handles by itself.
    static const std::map<std::string_view, RemoteCommand> table = {
        {"open_repository", {.run = open_remote_repository}},
        {"repo_status", {.run = remote_repo_status}},
        {"working_changes", {.run = [](const Call& c) { return as_json(working_changes(c.folder)); }}},
        {"commit_log", {.run = remote_commit_log}},
        {"commit_detail", {.run = [](const Call& c) { return with_text<commit_detail>(c, "id"); }}},
        {"commit_context", {.run = [](const Call& c) { return with_text<commit_context>(c, "id"); }}},
        {"file_diff", {.run = remote_file_diff}},
        {"working_file_diff", {.run = remote_working_file_diff}},
        {"reset_preview", {.run = [](const Call& c) { return with_text<reset_preview>(c, "id"); }}},
        {"merge_preview", {.run = remote_merge_preview}},
        {"cleanup_plan", {.run = [](const Call& c) { return as_json(cleanup_plan(c.folder)); }}},
        {"list_stashes", {.run = [](const Call& c) { return as_json(list_stashes(c.folder)); }}},
        {"list_kept", {.run = [](const Call& c) { return as_json(list_kept(c.folder)); }}},
        {"branch_unique_commits",
         {.run = [](const Call& c) { return with_text<branch_unique_commits>(c, "branch"); }}},
        {"lfs_status",
         {.run = [](const Call& c) -> Result<json::Value> { return json::encode(lfs_status(c.folder)); }}},
        {"fleet_identity", {.run = remote_fleet_identity}},
        {"list_submodules", {.run = [](const Call& c) { return as_json(list_submodules(c.folder)); }}},
        {"submodule_commits",
         {.run = [](const Call& c) -> Result<json::Value> {
              // The caller's limit is not read: a remote list is at most 200 commits.
              auto sub_path = text_argument(c.args, "subPath");
              if (!sub_path) return fail(sub_path.error());
              // The limit is fixed here, so a submodule with 1000 commits still gives a reply of
              // bounded size.
              return as_json(submodule_commits(c.folder, *sub_path, 200));
          }}},
        {"stage_paths",
         {Guard::Plain, [](const Call& c) { return changing_with_list<stage_paths>(c, "paths"); }}},
        {"unstage_paths",
         {Guard::Plain, [](const Call& c) { return changing_with_list<unstage_paths>(c, "paths"); }}},
        {"discard_changes", {Guard::WithCount, remote_discard_changes}},
        {"create_commit", {Guard::Plain, remote_create_commit}},
        {"checkout", {Guard::WithCount, remote_checkout}},
        {"create_branch",
         {Guard::Plain, [](const Call& c) { return changing_with_texts<create_branch>(c, "name", "at"); }}},
        {"rename_branch",
         {Guard::Plain,
          [](const Call& c) { return changing_with_texts<rename_branch>(c, "branch", "name"); }}},
        {"delete_branch",
         {Guard::Plain, [](const Call& c) { return changing_with_text<delete_branch>(c, "branch"); }}},
        {"delete_branches",
         {Guard::Plain, [](const Call& c) { return changing_with_list<delete_branches>(c, "names"); }}},
        {"track_branch",
         {Guard::Plain,
          [](const Call& c) { return changing_with_texts<track_branch>(c, "branch", "upstream"); }}},
        {"untrack_branch",
         {Guard::Plain, [](const Call& c) { return changing_with_text<untrack_branch>(c, "branch"); }}},
        {"create_tag", {Guard::Plain, remote_create_tag}},
        {"delete_tag",
         {Guard::Plain, [](const Call& c) { return changing_with_text<delete_tag>(c, "tag"); }}},
        {"merge_into", {Guard::Plain, remote_merge_into}},
        {"abort_merge", {.run = [](const Call& c) { return as_json(abort_merge(c.state, c.folder)); }}},
        {"cherry_pick", {Guard::Plain, picking<cherry_pick>}},
        {"revert_commit", {Guard::Plain, picking<revert_commit>}},
        {"undo_commit",
         {Guard::Plain, [](const Call& c) { return as_json(undo_commit(c.state, c.folder)); }}},
        {"reset",
         {Guard::WithCount, [](const Call& c) { return changing_with_texts<reset>(c, "id", "mode"); }}},
        {"stash_save", {Guard::WithCount, remote_stash_save}},
        {"stash_apply", {Guard::WithCount, remote_stash_apply}},
        {"stash_drop", {Guard::Plain, remote_stash_drop}},
        {"stash_drop_many", {Guard::Plain, remote_stash_drop_many}},
        {"restore_kept",
         {Guard::WithCount, [](const Call& c) { return changing_with_text<restore_kept>(c, "refname"); }}},
        {"drop_kept",
         {Guard::Plain, [](const Call& c) { return changing_with_text<drop_kept>(c, "refname"); }}},
        {"drop_kept_many",
         {Guard::Plain, [](const Call& c) { return changing_with_list<drop_kept_many>(c, "refnames"); }}},
        {"start_fetch_job",
         {Guard::Plain, nullptr,
          [](const Call& c, const SshSettings& ssh) {
              return start_fetch_job(c.app, c.state, c.folder, ssh.key_path, ssh.use_agent);
          }}},
        {"start_pull_job",
         {Guard::Plain, nullptr,
          [](const Call& c, const SshSettings& ssh) -> Result<std::string> {
              auto branch = text_argument(c.args, "branch");
              if (!branch) return fail(branch.error());
              return start_pull_job(c.app, c.state, c.folder, *branch, ssh.key_path, ssh.use_agent);
          }}},
        {"start_pull_all_job",
         {Guard::Plain, nullptr,
          [](const Call& c, const SshSettings& ssh) {
              return start_pull_all_job(c.app, c.state, c.folder, ssh.key_path, ssh.use_agent);
          }}},
        {"start_push_job", {Guard::Plain, nullptr, remote_push}},
        {"start_update_submodules_job",
         {Guard::Plain, nullptr,
          [](const Call& c, const SshSettings& ssh) {
              // Paths that are absent or not a list of texts mean every submodule that needs it.
              auto paths = text_list_argument(c.args, "paths");
              // An error from reading the list is replaced by an empty vector instead of being
              // returned, so this argument cannot refuse the call.
              return start_update_submodules_job(c.app, c.state, c.folder,
                                                 paths ? *paths : std::vector<std::string>{}, ssh.key_path,
                                                 ssh.use_agent);
          }}},
        {"start_align_job", {Guard::Plain, nullptr, remote_align}},
        {"start_push_tag_job", {Guard::Plain, nullptr, remote_push_tag}},
        {"start_delete_remote_job", {Guard::Plain, nullptr, remote_delete_on_remote}},
        {"start_check_job",
         {Guard::Plain, nullptr,
          [](const Call& c, const SshSettings& ssh) {
              // The remote may be left out; it then arrives as no value and not as an empty name.
              return start_check_job(c.app, c.state, c.folder, optional_given_text(c.args, "remote"),
                                     ssh.key_path, ssh.use_agent);
          }}},
        {"start_lfs_pull_job",
         {Guard::Plain, nullptr,
          [](const Call& c, const SshSettings& ssh) {
              return start_lfs_pull_job(c.app, c.state, c.folder, ssh.key_path, ssh.use_agent);
          }}},
    };
    return table;
}

// A job command: the SSH settings come from the library entry, never from the caller; from its
// id on, the job's events also go to the calling machine.
// The command table's refusal of a text holding NUL, for any argument of the call.
Status refuse_nul_texts(const std::string& command, const json::Value& args) {
    // The two results read in opposite ways: a value from nul_in_json_texts means a NUL was found,
    // whereas the Status returned is true when none was. The first member with a NUL, in the order
    // they are held, is named in the error.
    for (const auto& member : args.members)
        if (auto refused = nul_in_json_texts(member.value))
            return fail(invalid_args_text(member.key, command, *refused));
    return {};
}

// Runs the starter with settings read from the library, then ties the new job to the calling
// machine. The reply is the job's id as a JSON text, which the caller sends back as "jobId" to
// answer a question.
Result<json::Value> start_job(const Call& call, const std::string& from, Starter start) {
    auto library = library_copy(call.state);
    if (!library) return fail(library.error());
    auto entry = std::ranges::find(library->repos, call.folder, &library::RepoEntry::path);
    // The library is copied anew here, so an entry removed since the folder was found ends in this
    // refusal and no job is started.
    if (entry == library->repos.end()) return fail("no such repository here");
    auto auth = library::repository_auth(*library, entry->id);
    if (!auth) return fail("no such repository here");
    auto started = start(call, SshSettings{auth->ssh_key_path, auth->use_agent});
    if (!started) return fail(started.error());
    // The id exists only once the job has started, so the relay can be set up no earlier. Without
    // a fleet the job still runs and its id is still returned.
    if (auto fleet = call.app.registry().find<fleet::Fleet>()) fleet::relay_job_event(*fleet, *started, from);
    return json::Value::from_string(*started);
}

}  // namespace

// The order of steps matters: texts with NUL are refused before any argument is used, the name is
// checked before the library is searched, and the folder must be known before the guard can read
// it. Nothing is changed in the repository until all of these have passed.
Result<json::Value> run_remote_command(app::AppHandle& app, const std::string& from,
                                       const std::string& command, const json::Value& args) {
    if (auto refused = refuse_nul_texts(command, args); !refused) return fail(refused.error());
    // This command and the next name no repository, so they are handled before "path" is required.
    if (command == "answer_job_question") return answer_served_job(app, from, args);
    if (command == "fleet_repositories") {
        auto state = app.registry().find<app::AppState>();
        if (!state) return fail(command + " isn't available remotely");
        return fleet_repositories(*state);
    }
    const auto& commands = remote_commands();
    auto found = commands.find(command);
    if (found == commands.end()) return fail(command + " isn't available remotely");
    auto state = app.registry().find<app::AppState>();
    if (!state) return fail(command + " isn't available remotely");
    // In spite of its key, "path" holds the repository's origin URL and not a folder. A local
    // folder sent here would be matched against origins like any other text.
    auto url = text_argument(args, "path");
    if (!url) return fail(url.error());
    auto folder = repository_by_origin(*state, *url);
    if (!folder) return fail(folder.error());
    const RemoteCommand& served = found->second;
    // Runs ahead of both kinds of command, so a job is not started either when the caller's view
    // is out of date.
    if (served.guard != Guard::None)
        if (auto guard = check_guard(app, *folder, args, served.guard); !guard) return fail(guard.error());
    const Call call{app, *state, *folder, *url, args};
    // start has to be tested first, because rows for jobs leave run null.
    if (served.start) return start_job(call, from, served.start);
    return served.run(call);
}

}  // namespace morvik::commands
