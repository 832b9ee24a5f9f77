/*
 * Sends made-up calls through command dispatch and compares each reply's exact status or JSON. A
 * call takes one of two ways: run_command gets a row directly, often one of the local probe rows,
 * while invoke_handler first looks a name up in the real command table. Both get their call and
 * future from make_call, and the test blocks on the future before it checks anything. The
 * fixture's app and runtime serve all calls of one test, and a test whose command needs
 * application state has to register it first.
 */
#include "commands/table/invoke_handler.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "commands/table/command_table.hpp"
#include "core/locked.hpp"
#include "jobs/job_registry.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using commands::Command;
using commands::Path;
using commands::ReplyStatus;
namespace arg = commands::arg;
namespace inject = commands::inject;

// Sample record with one required field, one optional field and a flag. The cases below decode it
// from an object and from an array, and encode it again for the reply.
struct Pair {
    std::string name;
    std::optional<std::string> at;
    bool push = false;
};

// The field order here counts twice: it is the order of elements when the record comes as an
// array, so ["a","b",true] gives name "a", at "b" and push true, and it is the order of keys in
// the reply. The name "Pair" also shows up in error texts, as in "expected struct Pair".
constexpr auto json_shape(json::Tag<Pair>) {
    using json::field;
    return json::record<Pair>("Pair", field("name", &Pair::name), field("at", &Pair::at),
                              field("push", &Pair::push));
}

std::string echo(const std::string& text) {
    return text;
}
// The prefix keeps an empty text apart from an absent one: "" answers "some:", while null or a
// missing key answers "none".
std::string maybe(const std::optional<std::string>& text) {
    return text ? "some:" + *text : "none";
}
// Joins in a fixed order so that swapped arguments would show. The record {"name":"n","path":"p"}
// must give "p/n", whatever order its keys have.
std::string both(const std::string& path, const std::string& name) {
    return path + "/" + name;
}

// Rows of every kind of argument, run by the same shared code as the table's rows.
const Command probe_rows[] = {
    {"probe_text", Path::Sync, echo, arg::text("name")},
    {"probe_opt_text", Path::Sync, maybe, arg::opt_text("at")},
    {"probe_u32", Path::Sync, [](std::uint32_t n) { return n; }, arg::u32("count")},
    {"probe_u64", Path::Sync, [](std::uint64_t n) { return n; }, arg::u64("size")},
    {"probe_record", Path::Sync, [](const Pair& p) { return p; }, arg::of<Pair>("pair")},
    {"probe_two", Path::Sync, both, arg::text("path"), arg::text("name")},
    {"probe_value", Path::Sync, [](const json::Value& v) { return v; }, arg::value("anything")},
    {"probe_window", Path::Sync, [](app::AppWindow&) { return Status{}; }, inject::window()},
};

// The reference points into a namespace-scope array, so it stays valid while a runtime thread
// still works on the row. An unknown name throws, which fails the test at once instead of running
// some other row.
const Command& probe(std::string_view name) {
    for (const auto& row : probe_rows)
        if (row.name == name) return row;
    throw std::logic_error("no probe row");
}

// Builds the whole expected reply for an argument that could not be decoded. The key is the name
// of the command's argument, also when the cause lies deeper inside its value.
std::string invalid(std::string_view key, std::string_view command, std::string_view cause) {
    return error_json(fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause));
}

// The command and key appear twice in the result, once in the wrapper and once in the cause: for
// "name" and "probe_text" it reads "invalid args `name` for command `probe_text`: command
// probe_text missing required key name".
std::string missing(std::string_view key, std::string_view command) {
    return invalid(key, command, fmt::format("command {} missing required key {}", command, key));
}

// Every test gets a new app and a new runtime, so state registered in one test is not seen by the
// next.
class Dispatch : public ::testing::Test {
protected:
    // Skips the lookup by name, which lets a test run a row that is not in the table. The call
    // still carries the row's name. Blocking on the future here keeps a caller's row and the
    // locals it captured by reference alive until the reply has arrived.
    Answer run(const Command& row, std::string_view record) {
        auto [call, future] = make_call(app, std::string(row.name), record);
        // The call is moved away here, but its future was split off before and still receives the
        // reply.
        commands::run_command(row, std::move(call), runtime);
        return wait_for(future);
    }
    // Returns the lookup's verdict next to the reply, because a name that is not found is answered
    // too and the future can be waited for in both cases.
    std::pair<commands::Handled, Answer> invoke(std::string name, std::string_view record) {
        auto [call, future] = make_call(app, std::move(name), record);
        auto handled = commands::invoke_handler(std::move(call), runtime);
        return {handled, wait_for(future)};
    }
    // Needed before a table command that takes the application state. Without it such a command
    // answers that no AppState is registered, and the test would see that error instead of the one
    // it is after. The job registry is put in place before the state is handed over.
    void register_state() {
        auto state = std::make_shared<app::AppState>();
        state->jobs = jobs::new_job_registry();
        app.registry().manage(state);
    }

    // Declared before the runtime, so it is destroyed after it.
    TestApp app;
    commands::Runtime runtime{{.workers = 2, .blocking_threads = 2}};
};

// Checks decoding at its edges. 4294967295 is the largest 32-bit value and passes, one more is an
// invalid value, and 18446744073709551615 must survive without losing digits. A number written
// with a point or exponent is refused as an integer even if it is whole: 1e3 is reported as
// `1000.0`. Null fails for a required text or record, but is a value of its own for a raw JSON
// argument.
TEST_F(Dispatch, DecodesEachArgumentTypeAsTheReaderSays) {
    // For a success, json is the encoded return value, so a text keeps its quotes and a number has
    // none. For a failure it is the complete error reply.
    const struct {
        std::string row, record;
        ReplyStatus status;
        std::string json;
    } cases[] = {
        {"probe_text", R"({"name":"x"})", ReplyStatus::Success, R"("x")"},
        {"probe_text", R"({"name":""})", ReplyStatus::Success, R"("")"},
        {"probe_text", R"({"name":null})", ReplyStatus::Failure,
         invalid("name", "probe_text", "invalid type: null, expected a string")},
        {"probe_text", R"({})", ReplyStatus::Failure, missing("name", "probe_text")},
        {"probe_text", R"({"name":5})", ReplyStatus::Failure,
         invalid("name", "probe_text", "invalid type: integer `5`, expected a string")},
        {"probe_opt_text", R"({})", ReplyStatus::Success, R"("none")"},
        {"probe_opt_text", R"({"at":null})", ReplyStatus::Success, R"("none")"},
        {"probe_opt_text", R"({"at":""})", ReplyStatus::Success, R"("some:")"},
        {"probe_u32", R"({"count":4294967295})", ReplyStatus::Success, "4294967295"},
        {"probe_u32", R"({"count":4294967296})", ReplyStatus::Failure,
         invalid("count", "probe_u32", "invalid value: integer `4294967296`, expected u32")},
        {"probe_u32", R"({"count":-1})", ReplyStatus::Failure,
         invalid("count", "probe_u32", "invalid value: integer `-1`, expected u32")},
        {"probe_u64", R"({"size":18446744073709551615})", ReplyStatus::Success, "18446744073709551615"},
        {"probe_u64", R"({"size":5.0})", ReplyStatus::Failure,
         invalid("size", "probe_u64", "invalid type: floating point `5.0`, expected u64")},
        {"probe_u64", R"({"size":1e3})", ReplyStatus::Failure,
         invalid("size", "probe_u64", "invalid type: floating point `1000.0`, expected u64")},
        {"probe_u64", R"({"size":"5"})", ReplyStatus::Failure,
         invalid("size", "probe_u64", R"(invalid type: string "5", expected u64)")},
        {"probe_record", R"({"pair":{"name":"a","at":"b","push":true,"extra":1}})", ReplyStatus::Success,
         R"({"name":"a","at":"b","push":true})"},
        {"probe_record", R"({"pair":["a","b",true]})", ReplyStatus::Success,
         R"({"name":"a","at":"b","push":true})"},
        {"probe_record", R"({"pair":{"push":true}})", ReplyStatus::Failure,
         invalid("pair", "probe_record", "missing field `name`")},
        {"probe_record", R"({"pair":["a"]})", ReplyStatus::Failure,
         invalid("pair", "probe_record", "invalid length 1, expected struct Pair with 3 elements")},
        {"probe_record", R"({"pair":null})", ReplyStatus::Failure,
         invalid("pair", "probe_record", "invalid type: null, expected struct Pair")},
        {"probe_value", R"({"anything":null})", ReplyStatus::Success, "null"},
        {"probe_value", R"({"anything":{"b":[1,-2,"x"]}})", ReplyStatus::Success, R"({"b":[1,-2,"x"]})"},
        {"probe_value", R"({})", ReplyStatus::Failure, missing("anything", "probe_value")},
        // A record that is not an object holds no keys.
        {"probe_text", "null", ReplyStatus::Failure, missing("name", "probe_text")},
        {"probe_text", R"(["x"])", ReplyStatus::Failure, missing("name", "probe_text")},
        // The first argument in the body's order is reported.
        {"probe_two", "{}", ReplyStatus::Failure, missing("path", "probe_two")},
        {"probe_two", R"({"name":"n"})", ReplyStatus::Failure, missing("path", "probe_two")},
        {"probe_two", R"({"path":"p"})", ReplyStatus::Failure, missing("name", "probe_two")},
        {"probe_two", R"({"name":"n","path":"p"})", ReplyStatus::Success, R"("p/n")"},
        {"probe_window", "{}", ReplyStatus::Failure,
         error_json("the calling web view does not belong to a window")},
    };
    for (const auto& c : cases) {
        // Many cases share a row, so the trace needs the record as well to tell which one failed.
        SCOPED_TRACE(c.row + " " + c.record);
        auto answer = run(probe(c.row), c.record);
        EXPECT_EQ(answer.reply.status, c.status);
        EXPECT_EQ(answer.reply.json, c.json);
    }
}

// The variants differ from a name by case, by a space, by being cut short or by an extra
// character. The empty name is looked up like the others and leaves two spaces in its reply:
// "Command  not found".
TEST_F(Dispatch, MatchesNamesExactly) {
    for (const char* name : {"App_info", "APP_INFO", " app_info", "app_info ", "app", "app_info_", ""}) {
        SCOPED_TRACE(name);
        auto [handled, answer] = invoke(name, "{}");
        // No tells the caller that no row matched, yet the call has been answered with a failure
        // all the same.
        EXPECT_EQ(handled, commands::Handled::No);
        EXPECT_EQ(answer.reply.status, ReplyStatus::Failure);
        EXPECT_EQ(answer.reply.json, error_json(fmt::format("Command {} not found", name)));
    }
}

TEST_F(Dispatch, AnswersArgumentErrorsOfTableRowsBeforeTheirBodies) {
    // The reset_app_state case needs this: its state is resolved before the command refuses to
    // run, so an unregistered state would change the reply.
    register_state();
    // Keys are compared with their case, so "Path" does not supply "path". Replies about debug
    // builds mark the cases that got past their arguments: init_fixture_repos reports a null
    // basePath first, and gives that refusal only once basePath has decoded.
    const struct {
        std::string name, record, json;
    } cases[] = {
        {"read_text_file", "{}", missing("path", "read_text_file")},
        // An asynchronous row answers from its task, before its body looks at the folder.
        {"repo_status", "{}", missing("path", "repo_status")},
        {"repo_status", R"({"Path":"/tmp","state":{}})", missing("path", "repo_status")},
        {"read_text_file", R"({"Path":"/etc/hostname"})", missing("path", "read_text_file")},
        {"write_text_file", "{}", missing("path", "write_text_file")},
        {"write_text_file", R"({"path":"/nonexistent/x"})", missing("contents", "write_text_file")},
        {"init_fixture_repos", "{}", missing("basePath", "init_fixture_repos")},
        {"init_fixture_repos", R"({"basePath":null})",
         invalid("basePath", "init_fixture_repos", "invalid type: null, expected a string")},
        {"init_fixture_repos", R"({"basePath":"/tmp"})",
         error_json("init_fixture_repos is only available in debug builds")},
        // Keys named like injected values are not read.
        {"reset_app_state", R"({"state":1,"app":"x","window":null,"fleet":[]})",
         error_json("reset_app_state is only available in debug builds")},
        // A command with no decoded arguments runs whatever the record is.
        {"memory_report", "null", error_json("memory_report is only available in debug builds")},
        {"memory_report", "[1,2]", error_json("memory_report is only available in debug builds")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.record);
        auto [handled, answer] = invoke(c.name, c.record);
        // Yes means that the name was found. It says nothing about success, and every case here
        // fails.
        EXPECT_EQ(handled, commands::Handled::Yes);
        EXPECT_EQ(answer.reply.status, ReplyStatus::Failure);
        EXPECT_EQ(answer.reply.json, c.json);
    }
}

// A NUL ends a C string, so a path cut there could name a different file or folder that does
// exist. The reply must name the argument and the position of the byte.
TEST_F(Dispatch, RefusesAPathHoldingNulBeforeAnyFileSystemCall) {
    register_state();
    TempDir dir;
    const std::string folder = dir.path().string();
    // Makes folder/repo real. A path cut at the NUL after "/repo" would then reach an existing
    // repository, and the reply would differ from the expected one.
    test::run_git(dir.path(), {"init", "-q", "repo"});
    // These are the six characters of a JSON escape, not a NUL byte. The byte only comes into
    // being when the record is parsed.
    const std::string nul = "\\u0000";
    const struct {
        std::string name, key, record;
        // Position in the decoded text, counted from zero, not in the record. "/a" adds two
        // characters after the folder, so its NUL is at folder.size() + 2; "/repo" adds five; a
        // basePath that starts with the NUL gives 0.
        std::size_t at;
    } cases[] = {
        {"write_text_file", "path", R"({"path":")" + folder + "/a" + nul + R"(.txt","contents":"x"})",
         folder.size() + 2},
        {"read_text_file", "path", R"({"path":")" + folder + "/repo" + nul + R"(/x"})", folder.size() + 5},
        {"open_repository", "path", R"({"path":")" + folder + "/repo" + nul + R"(/x"})", folder.size() + 5},
        {"add_repository", "path",
         R"({"profileId":"p","projectId":null,"path":")" + folder + "/repo" + nul + R"(/x"})",
         folder.size() + 5},
        {"init_fixture_repos", "basePath", R"({"basePath":")" + nul + R"("})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [handled, answer] = invoke(c.name, c.record);
        EXPECT_EQ(answer.reply.status, ReplyStatus::Failure);
        EXPECT_EQ(
            answer.reply.json,
            invalid(c.key, c.name, fmt::format("nul byte found in provided data at position: {}", c.at)));
    }
    // If the path had been cut, write_text_file would have created "a".
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
}

// The engine would cut a text at its NUL and act on another name than the one answered.
TEST_F(Dispatch, RefusesATextHoldingNulInAnyArgumentBeforeTheBodyRuns) {
    register_state();
    auto repo = test::TempRepo::with_commits(1);
    const std::string path = repo.path_text();
    const std::string nul = "\\u0000";
    // The position counts within the single text that holds the NUL: "main" puts it at 4, "cut" at
    // 3, and in the list ["ok", NUL] it is 0, because "ok" before it does not count. The key stays
    // the outer argument, so a NUL in the name inside target is reported as `target`.
    const struct {
        std::string name, key, record;
        std::size_t at;
    } cases[] = {
        {"create_branch", "name", R"({"path":")" + path + R"(","name":"x)" + nul + R"(y","at":"HEAD"})", 1},
        {"checkout", "target",
         R"({"path":")" + path + R"(","target":{"kind":"branch","name":"main)" + nul + R"(zzz"}})", 4},
        {"create_commit", "summary",
         R"({"path":")" + path + R"(","summary":"cut)" + nul +
             R"(here","description":"","authorName":"A",)"
             R"("authorEmail":"a@example.com"})",
         3},
        {"delete_branches", "names", R"({"path":")" + path + R"(","names":["ok",")" + nul + R"("]})", 0},
        {"add_worktree", "request",
         R"({"path":")" + path + R"(","request":{"branch":"w)" + nul +
             R"(","ignore_in_main":false,"copy":[]}})",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [handled, answer] = invoke(c.name, c.record);
        EXPECT_EQ(answer.reply.status, ReplyStatus::Failure);
        EXPECT_EQ(
            answer.reply.json,
            invalid(c.key, c.name, fmt::format("nul byte found in provided data at position: {}", c.at)));
    }
    // A branch made from a cut name, "x" or "w", would be listed here next to main.
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname)"}), "refs/heads/main\n");
    // A commit made with the cut summary "cut" would raise this count to 2.
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1\n");
}

// A call can carry raw bytes instead of a JSON record. Bytes have no keys, so the reply says so
// rather than reporting a missing key.
TEST_F(Dispatch, RefusesABytesPayloadForEveryDecodedArgument) {
    for (const auto& [name, key] :
         {std::pair{"read_text_file", "path"}, {"init_fixture_repos", "basePath"}}) {
        auto [call, future] = make_call(app, name, "{}");
        // Replaces the record that make_call has set, so the "{}" above plays no part.
        call.body = commands::RawBytes{{1, 2, 3}};
        commands::invoke_handler(std::move(call), runtime);
        EXPECT_EQ(wait_for(future).reply.json,
                  invalid(key, name,
                          fmt::format(
                              "command {} expected a value for key {} but the IPC call used a bytes payload",
                              name, key)));
    }
    // An optional argument is no exception. With the record {} this row answers "none", but with a
    // bytes payload it fails, even when there are zero bytes.
    const Command& optional = probe("probe_opt_text");
    auto [call, future] = make_call(app, "probe_opt_text", "{}");
    call.body = commands::RawBytes{};
    commands::run_command(optional, std::move(call), runtime);
    EXPECT_EQ(
        wait_for(future).reply.json,
        invalid("at", "probe_opt_text",
                "command probe_opt_text expected a value for key at but the IPC call used a bytes payload"));
}

// Leaves out register_state on purpose. The reply names both the missing type and the parameter
// that asked for it.
TEST_F(Dispatch, NamesAnUnregisteredStateByItsKey) {
    auto [handled, answer] = invoke("reset_app_state", "{}");
    EXPECT_EQ(answer.reply.json,
              error_json("no AppState is registered for `state` of command `reset_app_state`"));
}

// Argument errors of an asynchronous row are replied to from the runtime, not on the calling
// thread. The text "7" is not converted to a number.
TEST_F(Dispatch, AnswersAnAsynchronousArgumentErrorFromItsTask) {
    const Command row{"probe_async", Path::Async, [](std::uint32_t n) { return n; }, arg::u32("count")};
    auto [call, future] = make_call(app, "probe_async", R"({"count":"7"})");
    commands::run_command(row, std::move(call), runtime);
    auto answer = wait_for(future);
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    EXPECT_EQ(answer.reply.json,
              invalid("count", "probe_async", R"(invalid type: string "7", expected u32)"));
}

TEST_F(Dispatch, RunsCoroutineBodiesWithBlockingWorkOffTheWorkers) {
    // Written on a pool thread and read here only after wait_for has returned, so the two accesses
    // do not overlap.
    std::thread::id worked_on;
    // The outer lambda is a coroutine, and its captures live in the closure, not in the
    // coroutine's frame. The closure must therefore outlive the body, which holds because row
    // stays in scope until the reply has been received.
    const Command row{"probe_blocking", Path::Async,
                      [&](std::uint32_t n) -> boost::asio::awaitable<Result<std::uint32_t>> {
                          // The coroutine suspends while the pool runs the inner function, which
                          // leaves the worker free. The result travels back through co_await: 41
                          // goes in and 42 is replied.
                          co_return co_await commands::run_blocking([&, n] {
                              worked_on = std::this_thread::get_id();
                              return Result<std::uint32_t>{n + 1};
                          });
                      },
                      arg::u32("count")};
    auto [call, future] = make_call(app, "probe_blocking", R"({"count":41})");
    commands::run_command(row, std::move(call), runtime);
    auto answer = wait_for(future);
    EXPECT_EQ(answer.reply.json, "42");
    EXPECT_NE(worked_on, answer.thread);  // the pool worked, a runtime worker replied
    EXPECT_NE(worked_on, std::this_thread::get_id());
}

// An exception must not escape from either path. Its text ends the error reply, and the lock that
// was held while it passed through counts as poisoned from then on.
TEST_F(Dispatch, TurnsAFaultInABodyIntoAnErrorAndPoisonsTheLockItHeld) {
    for (Path path : {Path::Sync, Path::Async}) {
        // Each path gets its own lock, since the throw leaves the lock unusable for another round.
        Locked<int> store{"library", 0};
        const Command row{"probe_fault", path, [&]() -> Status {
                              // The guard is still alive at the throw and is released by stack
                              // unwinding, which is how the lock learns of the fault.
                              auto guard = store.lock();
                              throw std::runtime_error("boom");
                          }};
        auto answer = run(row, "{}");
        EXPECT_EQ(answer.reply.status, ReplyStatus::Failure);
        EXPECT_EQ(answer.reply.json, error_json("command probe_fault failed unexpectedly: boom"));
        // The message starts with the name that the lock was given, here "library".
        EXPECT_EQ(store.lock().error(), "library lock poisoned");
    }
    // The runtime goes on serving.
    EXPECT_EQ(run(probe("probe_text"), R"({"name":"after"})").reply.json, R"("after")");
}

}  // namespace
}  // namespace morvik::test
