/*
 * Runs the agent access commands against an AppState with a made-up library, its files in a
 * temporary folder and the user's answers scripted. A test sets rules through the commands, then
 * checks what was asked, what the command returned, what agent-access.json holds and how many
 * agent-status events went out. The first fixture does without a server. The second adds an
 * io_context with its own thread and a private runtime folder, so that turning agent access on
 * opens a real socket.
 */
#include "commands/agents/agent_access_commands.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "agent/agent_access_file.hpp"
#include "agent/effective_rules.hpp"
#include "agent/level.hpp"
#include "commands/agents/agent_open_repositories.hpp"
#include "commands/agents/agent_session_commands.hpp"
#include "commands/command_test_app.hpp"
#include "core/clock.hpp"
#include "jobs/job_registry.hpp"
#include "mcp/agent_pipe_name.hpp"
#include "mcp/current_agent.hpp"
#include "support/temp_dir.hpp"

namespace morvik::commands {
namespace {

namespace fs = std::filesystem;
using agent::Mode;

struct Question {
    std::string title, message, button;
};

// Answers confirmations in order (then declines) and keeps what was asked; `during` runs while
// the question is open, as another thread's work would.
class ScriptedDialogs : public app::Dialogs {
public:
    // The question is recorded before during runs, and the answer is taken after it. A question no
    // test planned for is therefore declined, and it still shows in asked.
    bool confirm(const std::string& title, const std::string& message, const std::string& button) override {
        asked.push_back({title, message, button});
        if (during) during();
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> pick_folder() override { return std::nullopt; }
    void tell(const std::string&, const std::string&) override {}
    std::deque<bool> answers;
    std::vector<Question> asked;
    std::function<void()> during;
};

class AgentApp : public test::TestApp {
public:
    using TestApp::TestApp;
    app::Dialogs& dialogs() override { return scripted; }
    ScriptedDialogs scripted;
    // A running total: the tests don't clear the events between commands, so the expected numbers
    // only go up.
    std::size_t status_events() {
        auto all = events();
        return std::count_if(all.begin(), all.end(), [](const auto& e) { return e.name == "agent-status"; });
    }
};

library::RepoEntry repo(const std::string& id, const std::string& profile,
                        std::optional<std::string> project) {
    return {id,           profile, std::move(project), "repo-" + id, "/src/" + id, std::nullopt, std::nullopt,
            std::nullopt, {}};
}

struct AgentAccessCommands : ::testing::Test {
    // Connection times ("connected just now") are read from this clock, never the machine's.
    ManualClock clock{TimePoint{std::chrono::seconds{1718000000}}};
    // Declared after clock and so destroyed before it, while the clock it was given still exists.
    ClockOverride use_clock{clock};
    // Has to come before app and access_file, which are built from its path.
    test::TempDir dir;
    AgentApp app{dir.path()};
    std::shared_ptr<app::AppState> state;
    fs::path access_file = dir / "agent-access.json";

    void SetUp() override {
        // The braces name the fields to set, a form that make_shared can't pass on to the
        // constructor, hence the plain new.
        state = std::shared_ptr<app::AppState>(new app::AppState{
            .known_hosts_path = dir / "known_hosts.json",
            .library_path = dir / "library.json",
            .remote_checks_path = dir / "remote-checks.json",
            .agent_access_path = access_file,
            .agents = mcp::new_agent_registry(),
            .jobs = jobs::new_job_registry(),
        });
        library::Library library;
        library.profiles.push_back(
            {"p", "Work", "#fff", std::nullopt, false, std::nullopt, std::nullopt, false, {}});
        library.projects.push_back({"j", "p", "Tools", std::nullopt, std::nullopt, std::nullopt, {}});
        library.repos.push_back(repo("r1", "p", "j"));
        // Together with r1 this makes 13 repositories, one more than a question lists by name.
        for (int i = 2; i <= 13; ++i)
            library.repos.push_back(repo("r" + std::to_string(i), "p", std::nullopt));
        **state->library.lock() = library;
        app.registry().manage(state);
    }

    std::vector<std::string> all_repos() const {
        std::vector<std::string> ids;
        for (int i = 1; i <= 13; ++i) ids.push_back("r" + std::to_string(i));
        return ids;
    }
    json::Value level(const char* name) const { return json::Value::from_string(name); }
};

TEST_F(AgentAccessCommands, CountsWhatAgentsReachChangeAndPushIn) {
    ASSERT_TRUE(set_agent_access(app, *state, {"r1", "r2"}, level("read")));
    ASSERT_TRUE(set_agent_access(app, *state, {"r3"}, level("fetch")));
    ASSERT_TRUE(set_agent_access(app, *state, {"r4"}, level("write")));
    ASSERT_TRUE(set_agent_access(app, *state, {"r5"}, level("push")));
    // Only push_always needs an answer. The four calls before it ran with none scripted, so a
    // question there would have been declined and the call would have failed.
    app.scripted.answers = {true};
    ASSERT_TRUE(set_agent_access(app, *state, {"r6"}, level("push_always")));
    // Everything allowed but the repository's own list_refs: not open at all.
    ASSERT_TRUE(set_agent_rules(app, *state, agent::Scope::Repo, "r7",
                                {{"fetch", Mode::Allow}, {"read", Mode::Off}}));
    auto status = agent_access_status(*state);
    ASSERT_TRUE(status) << status.error();
    // open counts r1 to r6, change counts r4 to r6, push counts r5 and r6, and push_unasked only
    // r6. A level counts in each of the lower ones too, while r3 with fetch is merely open.
    EXPECT_TRUE(
        json::write_json(json::encode(*status), json::Layout::Compact)
            .starts_with(R"({"enabled":false,"connected":false,"agents":[],"open":6,"change":3,"push":2,)"
                         R"("push_unasked":1,"setup_command":"claude mcp add morvik -- )"));
    EXPECT_TRUE(status->setup_command.ends_with(" --mcp-bridge"));  // no --data-dir on this command line
    EXPECT_EQ(agent_setup_command("/opt/my morvik", std::nullopt),
              "claude mcp add morvik -- '/opt/my morvik' --mcp-bridge");
    // A single quote can't stand inside single quotes in a shell. The quoted text is closed, an
    // escaped quote follows and the quoting opens again, so it's becomes 'it'\''s'. A path with
    // nothing special in it, such as /opt/morvik, stays bare.
    EXPECT_EQ(agent_setup_command("/opt/morvik", fs::path("/d/it's")),
              "claude mcp add morvik -- /opt/morvik --mcp-bridge --data-dir='/d/it'\\''s'");
}

TEST_F(AgentAccessCommands, AsksBeforeAllowingPushesWithoutAskingAndStoresNothingWhenDeclined) {
    // No answer is scripted, so the dialog declines.
    const auto declined = set_agent_access(app, *state, all_repos(), level("push_always"));
    ASSERT_FALSE(declined);
    EXPECT_EQ(declined.error(), "Allowing without asking was declined: nothing changed.");
    // Neither a file nor an event: the question comes before anything is stored or announced.
    EXPECT_FALSE(fs::exists(access_file));
    EXPECT_EQ(app.status_events(), 0u);
    ASSERT_EQ(app.scripted.asked.size(), 1u);
    const auto& question = app.scripted.asked[0];
    EXPECT_EQ(question.title, "Allow without asking");
    EXPECT_EQ(question.button, "Allow");
    // r1 and then r2 to r12 fill the twelve lines, which leaves r13 as the "1 more".
    std::string listed = "Work \u203a Tools \u203a repo-r1";
    for (int i = 2; i <= 12; ++i) listed += "\nWork \u203a repo-r" + std::to_string(i);
    EXPECT_EQ(
        question.message,
        "Agents will be able to push, discard changes or drop stashes without asking you first in:\n\n" +
            listed +
            "\n\u2026and 1 more\n\nPushes are still never forced and stop on anything new on origin; what's "
            "discarded or dropped is kept 30 days. Allow it?");

    app.scripted.answers = {true};
    auto allowed = set_agent_access(app, *state, all_repos(), level("push_always"));
    ASSERT_TRUE(allowed) << allowed.error();
    // What the command returns has to equal what a later start would read from the file.
    EXPECT_EQ(agent::read_agent_access(test::read_file(access_file)).value(), *allowed);
    EXPECT_EQ(app.status_events(), 1u);
    // Lowering, and storing a level again, never ask.
    ASSERT_TRUE(set_agent_access(app, *state, {"r1"}, level("read")));
    ASSERT_TRUE(set_agent_access(app, *state, {"r2"}, level("push_always")));
    // One question was declined and one allowed. No answer is left, so a further question would
    // also have made one of the two calls above fail.
    EXPECT_EQ(app.scripted.asked.size(), 2u);

    // r3 is a known id and comes first, yet it keeps its entry: a single unknown id fails the
    // whole call before anything changes.
    const auto unknown = set_agent_access(app, *state, {"r3", "nope"}, std::nullopt);
    EXPECT_EQ(unknown.error(), "no repository with id nope");
    EXPECT_TRUE(get_agent_access(*state)->repos.contains("r3"));
    EXPECT_EQ(set_agent_rules(app, *state, agent::Scope::Repo, std::nullopt, {}).error(),
              "which repository?");
}

TEST_F(AgentAccessCommands, KeepsWhatWasStoredWhileTheUserWasAsked) {
    agent::AgentAccess seeded;
    seeded.sessions["s-1"] = {"old label", std::nullopt, 10, 10, {{"r1", {{"read", Mode::Allow}}}}};
    **state->agent_access.lock() = seeded;
    // The agent server refreshes the remembered session while the question is open.
    app.scripted.during = [&] { (*state->agent_access.lock())->sessions["s-1"].last_seen = 99; };
    app.scripted.answers = {true};
    // The callback takes the agent_access lock while the question is open, so the command must
    // have let go of that lock before it asks.
    auto changed = set_agent_access(app, *state, {"r2"}, level("push_always"));
    ASSERT_TRUE(changed) << changed.error();
    // 99 and not the seeded 10: the new rule is added to the state as it stands after the answer.
    // Writing back a copy taken before the question would undo what changed meanwhile.
    EXPECT_EQ(changed->sessions.at("s-1").last_seen, 99);
    EXPECT_EQ(get_agent_access(*state)->repos.count("r2"), 1u);
    EXPECT_EQ(agent::read_agent_access(test::read_file(access_file))->sessions.at("s-1").last_seen, 99);
}

struct AgentAccessSwitch : AgentAccessCommands {
    fs::path runtime_folder = dir / "run";
    boost::asio::io_context io;
    boost::asio::thread_pool blocking{2};
    // Without this guard io.run() would return at once, as there is no work yet, and nothing would
    // serve the socket later.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep{
        io.get_executor()};
    // Declared last so that it starts when io and keep are ready, and is joined first, before they
    // are destroyed.
    std::jthread worker{[this] { io.run(); }};

    void SetUp() override {
        AgentAccessCommands::SetUp();
        fs::create_directory(runtime_folder);
        // Only the owner may enter, as the XDG rules demand of a runtime folder. Pointing the
        // variable here also keeps the test's socket out of the user's real one.
        fs::permissions(runtime_folder, fs::perms(0700));
        setenv("XDG_RUNTIME_DIR", runtime_folder.c_str(), 1);
    }
    // state belongs to the base fixture and outlives io, so an endpoint left in it would be
    // destroyed after its io_context. Once it is gone, dropping the guard and stopping io let
    // run() return, which the join of worker waits for.
    void TearDown() override {
        **state->agent_endpoint.lock() = nullptr;
        keep.reset();
        io.stop();
    }
    // The name comes from the data folder's path, so the test can work out where the socket will
    // be.
    fs::path socket_path() const { return runtime_folder / mcp::agent_pipe_name(dir.path()); }
};

TEST_F(AgentAccessSwitch, TurnsAgentAccessOnOnlyWhenConfirmedAndOnce) {
    // A no is not an error here, unlike in set_agent_access: the command succeeds and returns the
    // unchanged status.
    auto declined = turn_agent_access_on(app, *state, io, blocking);
    ASSERT_TRUE(declined);
    EXPECT_FALSE(declined->enabled);
    EXPECT_FALSE(fs::exists(socket_path()));
    EXPECT_EQ(app.status_events(), 0u);
    ASSERT_EQ(app.scripted.asked.size(), 1u);
    EXPECT_EQ(app.scripted.asked[0].title, "Agent access");
    EXPECT_EQ(app.scripted.asked[0].button, "Turn on");
    // All counts are 0 because no repository has been given a level in this test.
    EXPECT_EQ(
        app.scripted.asked[0].message,
        "Agents that connect to Morvik will reach 0 repositories: they can change 0, push in 0 (0 without "
        "asking).\n\nThey never see your keys or passphrases, and anything they change shows in Morvik. Turn "
        "agent access on?");

    app.scripted.answers = {true};
    auto on = turn_agent_access_on(app, *state, io, blocking);
    ASSERT_TRUE(on) << on.error();
    EXPECT_TRUE(on->enabled);
    EXPECT_TRUE(fs::exists(socket_path()));
    EXPECT_EQ(app.status_events(), 1u);
    // No answer is left, so a second question would have been declined and counted below.
    EXPECT_TRUE(turn_agent_access_on(app, *state, io, blocking)->enabled);  // asks nothing, starts nothing
    EXPECT_EQ(app.scripted.asked.size(), 2u);

    EXPECT_EQ(disconnect_agent(app, *state, 1).error(), "that agent isn't connected any more");
    auto off = disable_agent_access(app, *state);
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->enabled);
    // Turning access off has to remove the socket file as well.
    EXPECT_FALSE(fs::exists(socket_path()));
    EXPECT_EQ(app.status_events(), 2u);
    EXPECT_TRUE(disable_agent_access(app, *state));  // off already: still answers and tells the window
    EXPECT_EQ(app.status_events(), 3u);
}

TEST_F(AgentAccessCommands, AsksAboutASessionsExtraPermissionsOncePerConnection) {
    app.scripted.answers = {true};
    ASSERT_TRUE(set_agent_access(app, *state, {"r1"}, level("read")));
    ASSERT_TRUE(set_session_rules(app, *state, "5f0c9a2b77", "r1", {{"remote", Mode::Allow}}));
    ASSERT_TRUE(set_session_rules(app, *state, "5f0c9a2b77", "r2", {{"read", Mode::Allow}}));
    // The calls above may have asked questions of their own, so the checks below count from here.
    const auto asked_before = app.scripted.asked.size();
    // Two connections of the same client in the same folder. Only the first names the session, so
    // whatever differs between them below comes from the session's rules.
    const auto id = mcp::register_agent(*state->agents, {"lark_agent", "/w/atlas", "5f0c9a2b77"}).value();
    const auto other = mcp::register_agent(*state->agents, {"lark_agent", "/w/atlas", std::nullopt}).value();

    app.scripted.answers = {false};
    EXPECT_FALSE(confirm_session_permissions(app, *state, id, "5f0c9a2b77", AskAgain::No));
    ASSERT_EQ(app.scripted.asked.size(), asked_before + 1);
    const auto& question = app.scripted.asked.back();
    EXPECT_EQ(question.title, "Session permissions");
    // The title takes atlas from the folder and the first four characters of the session id, and
    // the next line shows eight. Rules given for a group are spelled out as its tools: remote
    // becomes push and push_tag on r1, and read becomes the nine tools on r2.
    EXPECT_EQ(
        question.message,
        "lark \u00b7 atlas #5f0c wants the extra permissions you gave its session.\n\nThis connection: "
        "session "
        "5f0c9a2b, folder /w/atlas, connected just now.\n\nExtra permissions:\nWork \u203a Tools \u203a "
        "repo-r1: "
        "push, push_tag\nWork \u203a repo-r2: commit_detail, commit_log, file_diff, lfs_status, list_refs, "
        "list_stashes, list_submodules, list_worktrees, working_changes\n\nThat includes pushing or "
        "discarding "
        "without asking.\n\nAn agent can claim any session's id: allow only if this is that session. Yes "
        "lasts "
        "until it disconnects.");
    // An answer holds unless the question is forced after a no.
    EXPECT_FALSE(confirm_session_permissions(app, *state, id, "5f0c9a2b77", AskAgain::No));
    // Asks again although the last answer was no, which the call with AskAgain::No did not.
    app.scripted.answers = {true};
    auto status = confirm_session_connections(app, *state, std::nullopt);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->agents[0].confirmed, true);
    EXPECT_EQ(status->agents[1].confirmed, std::nullopt);  // no session: never asked
    // One question for the first no and one for this yes. The repeated call between them added
    // none.
    EXPECT_EQ(app.scripted.asked.size(), asked_before + 2);

    // The granted session opens r2 to this agent only.
    mcp::set_current_agent("lark", id, "5f0c9a2b77");
    auto views = open_repositories(app, *state);
    mcp::set_current_agent("lark", other, std::nullopt);
    auto others = open_repositories(app, *state);
    // Otherwise the calls that follow here would still count as coming from the second agent.
    mcp::clear_current_agent();
    // The first agent sees r1, open to every agent, and r2 through its session, which also lets it
    // push in r1. The second sees r1 alone, with push off.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].id, "r2");
    EXPECT_EQ(agent::mode_of(views[0].rules, "push"), Mode::Allow);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(agent::mode_of(others[0].rules, "push"), Mode::Off);
    // Only r1 counts: the status leaves out what a single session was given.
    EXPECT_EQ(agent_access_status(*state)->open, 1u);

    EXPECT_TRUE(forget_unseen_sessions(app, *state, 0)->sessions.contains("5f0c9a2b77"));
    // Forgetting a session that was never stored is no error.
    EXPECT_TRUE(forget_session(app, *state, "nobody", std::nullopt));
    // A session can be forgotten while an agent is still registered under it.
    EXPECT_FALSE(forget_session(app, *state, "5f0c9a2b77", std::nullopt)->sessions.contains("5f0c9a2b77"));
}

}  // namespace
}  // namespace morvik::commands
