// Agent tools end to end: real bridges call tools of the headless host, whose dialogs are
// scripted, in a clone of a real bare origin.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "source_dir.hpp"
#include "support/host_event_stream.hpp"
#include "support/mcp_bridge.hpp"
#include "support/running_host.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Checks what agents may do to a repository, when the user is asked, and what git, the activity
// log and the window show afterwards. A test first sets any key, URL or extra rules, then calls
// start(), which builds the origin and clone, launches the host with its scripted answers and
// turns access on. Requests then go through a bridge with tool(), or with send_tool() and
// result_of() when something must happen before the answer. Scripted answers are used up in order,
// so adding or moving a call that asks shifts the answers of the later ones.
std::string read_text(const fs::path& path) {
    std::ifstream in{path};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct AgentToolsThroughTheHost : ::testing::Test {
    TempDir dir;
    fs::path data = dir / "data";
    fs::path runtime = dir / "run";
    fs::path origin = dir / "origin.git";
    fs::path clone = dir / "app";
    fs::path other = dir / "other";
    std::unique_ptr<RunningHost> host;
    std::unique_ptr<HostEventStream> events;
    std::string repo_id;
    // Shared by the bridges of a test, so no two requests sent through send_tool have the same id.
    int next_id = 1;

    // The scripted dialogs after "Agent access" (accepted) come from each test.
    // The SSH key the profile signs in with, and origin's URL instead of its folder, when set.
    std::optional<std::string> ssh_key;
    std::optional<std::string> origin_url;
    // Rules of groups the common set leaves out, set by each test before start.
    Json more_rules = Json::object();

    // Takes the place of SetUp because the dialogs, ssh_key, origin_url and more_rules must be
    // settled before the host starts. adoption_ms is how long an agent's job waits for the window
    // to adopt it: tests that never adopt pass a short time so that the job soon goes on alone.
    // The wait for a busy repository is cut to 1000 ms for every test.
    void start(const std::string& dialogs, const std::string& adoption_ms = "5000") {
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms(0700));
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("USERNAME", "tester", 1);
        signal(SIGPIPE, SIG_IGN);
        run_git(dir.path(), {"init", "-q", "--bare", "-b", "main", origin.string()});
        run_git(dir.path(), {"clone", "-q", origin.string(), clone.string()});
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // git add reads it.
        std::ofstream(clone / "readme.txt") << "hello\n";
        run_git(clone, {"add", "readme.txt"});
        run_git(clone, {"commit", "-q", "-m", "first"});
        run_git(clone, {"push", "-q", "origin", "main"});
        // Changed only after the first push, so the setup works through the folder and the new URL
        // is first contacted by the host.
        if (origin_url) run_git(clone, {"remote", "set-url", "origin", *origin_url});

        // The leading "accept" answers the question of enable_agent_access at the end of start.
        // For example "closed" becomes "accept,closed", while an empty script becomes "accept"
        // with no trailing comma.
        host = std::make_unique<RunningHost>(
            data, dir / "host.log",
            std::vector<std::string>{"--dialogs", dialogs.empty() ? "accept" : "accept," + dialogs,
                                     "--agent-wait-ms", "1000", "--agent-adoption-ms", adoption_ms});
        ASSERT_TRUE(host->is_serving()) << host->log();
        events = std::make_unique<HostEventStream>(*host);
        Json library = call("create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
        const std::string profile = library["profiles"][0]["id"];
        call("update_profile", {{"profileId", profile},
                                {"name", "Work"},
                                {"color", "#a6e3a1"},
                                {"sshKeyPath", ssh_key ? Json(*ssh_key) : Json()},
                                {"useAgent", false},
                                {"authorName", "Agent Tester"},
                                {"authorEmail", "agent@example.com"},
                                {"alwaysMergeCommit", nullptr}});
        library = call("add_repository",
                       {{"profileId", profile}, {"projectId", nullptr}, {"path", clone.string()}});
        repo_id = library["repos"][0]["id"];
        // remote and destructive ask, so a push or a discard takes the next scripted answer, while
        // the other groups named here run without a dialog. The update below adds a test's own
        // groups and would replace a value already set here.
        Json rules{{"read", "allow"},     {"fetch", "allow"}, {"working_tree", "allow"}, {"history", "allow"},
                   {"branches", "allow"}, {"remote", "ask"},  {"destructive", "ask"}};
        rules.update(more_rules);
        call("set_agent_rules", {{"scope", "repo"}, {"id", repo_id}, {"rules", rules}});
        ASSERT_EQ(call("enable_agent_access")["enabled"], true);
    }

    Json call(const std::string& command, const Json& record = Json::object()) {
        HostReply reply = host->invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return reply.status == "200" ? Json::parse(reply.body) : Json();
    }

    std::unique_ptr<Bridge> bridge(const std::string& name) {
        return std::make_unique<Bridge>(data, dir.path(), dir / (name + ".err"));
    }

    // Returns without waiting for the answer, so a test can act while the request is pending.
    // arguments is taken by value because repo_id is added to it; the caller's object stays as it
    // was.
    void send_tool(Bridge& agent, const std::string& tool, Json arguments) {
        arguments["repo_id"] = repo_id;
        Json request{{"jsonrpc", "2.0"},
                     {"id", next_id++},
                     {"method", "tools/call"},
                     {"params", {{"name", tool}, {"arguments", arguments}}}};
        agent.send(request.dump() + "\n");
    }
    // Parses without exceptions, so a line that isn't JSON, such as an empty one, becomes a test
    // failure that shows the line. An answer without "result" gives a null Json, which then fails
    // the callers' checks for "structuredContent".
    static Json result_of(Bridge& agent) {
        const std::string line = agent.line(20000);
        auto answer = Json::parse(line, nullptr, false);
        EXPECT_FALSE(answer.is_discarded()) << line;
        return answer.is_discarded() ? Json() : answer["result"];
    }
    Json tool(Bridge& agent, const std::string& name, Json arguments = Json::object()) {
        send_tool(agent, name, std::move(arguments));
        return result_of(agent);
    }
    // A refused or failed tool still answers with a result, marked by isError and carrying its
    // message as text. A missing isError counts as false, so a call that unexpectedly succeeded
    // fails here with its whole result printed.
    static std::string error_of(const Json& result) {
        EXPECT_EQ(result.value("isError", false), true) << result.dump();
        return result["content"][0]["text"];
    }
    // Oldest first.
    std::vector<Json> activity() {
        return call("log_read",
                    {{"scope", "repo"}, {"repoId", repo_id}, {"before", nullptr}, {"limit", 100}})["entries"];
    }
    std::string kept_refs() const {
        return run_git(clone, {"for-each-ref", "--format=%(refname)", "refs/morvik/"});
    }
    std::string worktree_list() const { return run_git(clone, {"worktree", "list", "--porcelain"}); }
    // Counts by searching the host's log for "dialog '", which matches the line naming a dialog
    // and its answer but not the "dialog text '" line of the same dialog. Tests compare the count
    // before and after a call to show that nobody was asked.
    std::size_t dialogs_shown() const {
        const std::string log = host->log();
        std::size_t count = 0;
        for (auto at = log.find("dialog '"); at != std::string::npos; at = log.find("dialog '", at + 1))
            ++count;
        return count;
    }
};

TEST_F(AgentToolsThroughTheHost, ListsTheCatalogueThroughTheBridge) {
    start("");
    auto agent = bridge("agent");
    agent->send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})"
                "\n");
    const Json answer = Json::parse(agent->line());
    // One member means that "tools" comes alone, with no cursor for a further page, even though
    // the request passed one.
    ASSERT_EQ(answer["result"].size(), 1u);
    // Compared as text: dump() gives compact JSON with sorted keys, so the catalogue file must
    // have that exact form, without a trailing newline.
    EXPECT_EQ(answer["result"]["tools"].dump(),
              read_text(fs::path(MORVIK_SOURCE_DIR) / "tests/agent_tools/tool_catalogue.json"));
}

TEST_F(AgentToolsThroughTheHost, RulesQuestionsOriginAndBackups) {
    start("closed", "100");
    auto agent = bridge("agent");
    // Taken after start, whose own dialog for turning access on is already in the log.
    const std::size_t dialogs_before = dialogs_shown();

    // Off: refused without a dialog, and recorded.
    EXPECT_EQ(error_of(tool(*agent, "lfs_pull")),
              "Work \u203a app doesn't let agents use lfs_pull: the user can allow it in Morvik (Settings "
              "\u203a Agent access)");
    EXPECT_EQ(dialogs_shown(), dialogs_before);
    EXPECT_EQ(activity().size(), 1u);

    // Ask, and the dialog closed: one entry, the request's.
    std::ofstream(clone / "readme.txt") << "changed\n";
    // Closing the dialog counts as declining. The log entry and the untouched file are checked
    // below, since the message alone wouldn't prove that nothing was discarded.
    EXPECT_EQ(error_of(tool(*agent, "discard_changes")), "The user declined. Nothing was discarded.");
    EXPECT_NE(host->log().find("dialog text 'Discard requested by an agent': agent \u00b7 "),
              std::string::npos)
        << host->log();
    auto entries = activity();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.back()["text"], "Declined: Discard requested by an agent");
    EXPECT_EQ(read_text(clone / "readme.txt"), "changed\n");

    // Someone else pushed meanwhile: the commit is refused and nothing is kept.
    run_git(dir.path(), {"clone", "-q", origin.string(), other.string()});
    std::ofstream(other / "theirs.txt") << "theirs\n";
    run_git(other, {"add", "theirs.txt"});
    run_git(other, {"commit", "-q", "-m", "theirs"});
    run_git(other, {"push", "-q", "origin", "main"});
    // Staging succeeds although origin has moved; it is the commit that gets refused. The file
    // stays staged, so the second commit below needs no new stage call.
    EXPECT_TRUE(tool(*agent, "stage", {{"paths", {"readme.txt"}}}).contains("structuredContent"));
    EXPECT_EQ(error_of(tool(*agent, "commit", {{"summary", "Mine"}})),
              "origin changed since Work \u203a app last looked: origin/main moved. Nothing was committed. "
              "Stop here "
              "and tell the user: they review it in Morvik before you go on.");
    EXPECT_EQ(kept_refs(), "");
    // Still just the "first" commit: the refused one left HEAD where it was.
    EXPECT_EQ(run_git(clone, {"rev-list", "--count", "HEAD"}), "1\n");

    // Looked at now: the commit goes ahead with its backup, which git sees.
    const Json committed = tool(*agent, "commit", {{"summary", "Mine"}});
    ASSERT_TRUE(committed.contains("structuredContent")) << committed.dump();
    const std::string backup = committed["structuredContent"]["backup"];
    // The whole output is compared, so this also proves that exactly one ref was kept under
    // refs/morvik/.
    EXPECT_EQ(kept_refs(), backup + "\n");
    // The author is the one given to the profile in start.
    EXPECT_EQ(run_git(clone, {"log", "-1", "--format=%an <%ae> %s"}),
              "Agent Tester <agent@example.com> Mine\n");

    // Nothing staged: a failure that keeps nothing more.
    EXPECT_EQ(error_of(tool(*agent, "commit", {{"summary", "Again"}})), "nothing staged to commit");
    EXPECT_EQ(kept_refs(), backup + "\n");
    entries = activity();
    EXPECT_EQ(entries.back()["text"], "nothing staged to commit");
    EXPECT_EQ(entries.back()["kind"], "error");
    EXPECT_EQ(entries.back()["agent"], true);
}

TEST_F(AgentToolsThroughTheHost, PushesANewBranchOnceTheUserSawItAndNothingWhenThereIsNothing) {
    // The one answer is for the push. Creating and switching the branch and committing fall under
    // allowed groups and must not use it up.
    start("accept", "100");
    auto agent = bridge("agent");
    const Json created = tool(*agent, "create_branch", {{"name", "topic"}});
    ASSERT_TRUE(created.contains("structuredContent")) << created.dump();
    ASSERT_TRUE(tool(*agent, "switch_branch", {{"branch", "topic"}}).contains("structuredContent"));
    std::ofstream(clone / "topic.txt") << "topic\n";
    run_git(clone, {"add", "topic.txt"});
    ASSERT_TRUE(tool(*agent, "commit", {{"summary", "Topic work"}}).contains("structuredContent"));
    // Seven digits, to match the short hash in the dialog's text. The line ends in a newline,
    // which the substr below cuts off before the comparison.
    const std::string line = run_git(clone, {"log", "-1", "--format=%h %s", "--abbrev=7"});

    const Json pushed = tool(*agent, "push");
    ASSERT_TRUE(pushed.contains("structuredContent")) << pushed.dump();
    EXPECT_NE(host->log().find("dialog text 'Push requested by an agent': agent \u00b7 "), std::string::npos);
    // The log writes the dialog's line breaks as a backslash and an n, hence the doubled
    // backslashes. The real newline at the end of the expected text shows that this commit is the
    // last thing listed.
    EXPECT_NE(
        host->log().find(" asks to push in Work \u203a app:\\n\\nPublish topic to origin as a new branch "
                         "topic: 1 commit. topic will track origin/topic.\\n  " +
                         line.substr(0, line.size() - 1) + "\n"),
        std::string::npos)
        << host->log();
    EXPECT_EQ(run_git(origin, {"rev-parse", "topic"}), run_git(clone, {"rev-parse", "topic"}));
    EXPECT_EQ(run_git(clone, {"rev-parse", "--abbrev-ref", "topic@{upstream}"}), "origin/topic\n");

    const std::size_t entries = activity().size();
    const std::size_t dialogs = dialogs_shown();
    // The script has no answers left by now, and the counts taken just before show that this push
    // neither asks nor records anything.
    const Json nothing = tool(*agent, "push");
    ASSERT_TRUE(nothing.contains("structuredContent")) << nothing.dump();
    EXPECT_EQ(
        nothing["structuredContent"],
        (Json{{"message", "Nothing to push: origin/topic already has topic."}, {"commands", Json::array()}}));
    EXPECT_EQ(activity().size(), entries);
    EXPECT_EQ(dialogs_shown(), dialogs);
}

TEST_F(AgentToolsThroughTheHost, PushesOverSshAfterTheWindowTrustedTheHostForTheFetch) {
    SshdOptions options;
    options.host_key_types = {"ed25519"};
    SshdServer sshd{options};
    // Both are set before start, which reads them for the profile and the remote. The server is a
    // local object of the test, so it runs until the test ends.
    ssh_key = sshd.client_key().string();
    origin_url = sshd.url(origin);
    start("accept", "100");
    auto agent = bridge("agent");
    std::ofstream(clone / "more.txt") << "more\n";
    run_git(clone, {"add", "more.txt"});
    run_git(clone, {"commit", "-q", "-m", "more"});

    // The look at origin before the push meets an unknown host: the window answers the question.
    send_tool(*agent, "push", Json::object());
    std::string job_id;
    // The question is found by its kind, and its job id is kept because the answer has to name the
    // job. The predicate sees the list of events so far, so a question that came before the wait
    // began is found too.
    events->wait_until([&](const std::vector<HostEvent>& seen) {
        for (const auto& event : seen)
            if (event.name == "job-event" && event.payload["event"]["kind"] == "question")
                job_id = event.payload["job_id"];
        return !job_id.empty();
    });
    EXPECT_EQ(
        host->invoke("answer_job_question",
                     Json{{"jobId", job_id}, {"answer", {{"kind", "trust_host"}, {"trust", true}}}}.dump())
            .body,
        "null");
    const Json pushed = result_of(*agent);
    ASSERT_TRUE(pushed.contains("structuredContent")) << pushed.dump() << sshd.log();
    EXPECT_EQ(run_git(origin, {"rev-parse", "main"}), run_git(clone, {"rev-parse", "main"}));
    const std::string commands = pushed["structuredContent"]["commands"].dump();
    EXPECT_NE(commands.find("GIT_SSH_COMMAND="), std::string::npos) << commands;
    EXPECT_EQ(commands.find(*ssh_key), std::string::npos) << commands;  // the key path is redacted
}

TEST_F(AgentToolsThroughTheHost, AgentJobsAreAnnouncedAdoptedAndKeepOthersWaiting) {
    // The adoption wait outlasts the test, so the fetch holds the repository until it is adopted,
    // however slowly the machine runs.
    start("", "600000");
    // Two separate connections: one holds the repository with its fetch while the other tries to
    // change it.
    auto first = bridge("first");
    auto second = bridge("second");

    // The other agent's change gives up after its (shortened) wait while the fetch waits.
    std::string job_id;
    send_tool(*first, "fetch", Json::object());
    events->wait_until([&](const std::vector<HostEvent>& seen) {
        for (const auto& event : seen)
            if (event.name == "agent-job") job_id = event.payload["job_id"];
        return !job_id.empty();
    });
    const auto started = std::chrono::steady_clock::now();
    // No file was changed, but that doesn't matter: the call gives up waiting for the repository
    // before it could stage anything.
    EXPECT_EQ(error_of(tool(*second, "stage", {{"paths", {"readme.txt"}}})),
              "Morvik is still busy with this repository: try again in a moment");
    // Only the lower bound is checked, the 1000 ms set in start, so a slow machine can't make it
    // fail. It shows that the call waited instead of refusing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));

    // Adopted: the job runs at once and reports through "job-event".
    EXPECT_EQ(host->invoke("adopt_agent_job", Json{{"jobId", job_id}}.dump()).body, "null");
    const Json fetched = result_of(*first);
    ASSERT_TRUE(fetched.contains("structuredContent")) << fetched.dump();
    EXPECT_EQ(fetched["structuredContent"]["commands"], Json::array({"git fetch origin"}));
    // The quotes are part of the search, so a longer word that contains done doesn't match. The
    // list returned at the end of the wait is reused by the loop below.
    const auto seen = events->wait_until([&](const std::vector<HostEvent>& all) {
        for (const auto& event : all)
            if (event.name == "job-event" && event.payload.dump().find(job_id) != std::string::npos &&
                event.payload.dump().find("\"done\"") != std::string::npos)
                return true;
        return false;
    });
    for (const auto& event : seen) {
        // The payload is compared as text, so the order of its keys counts too: job_id, repo_id,
        // kind. An ordinary Json would sort them as job_id, kind, repo_id, hence ordered_json.
        if (event.name == "agent-job" && event.payload["job_id"] == job_id) {
            EXPECT_EQ(
                event.payload.dump(),
                nlohmann::ordered_json({{"job_id", job_id}, {"repo_id", repo_id}, {"kind", "fetch"}}).dump());
        }
    }
    // A job can be adopted once: it has left the waiting ones, so the same id now gets an error,
    // sent as a quoted JSON string.
    EXPECT_EQ(host->invoke("adopt_agent_job", Json{{"jobId", job_id}}.dump()).body,
              fmt::format("\"no agent job waiting with id {}\"", job_id));
}

TEST_F(AgentToolsThroughTheHost, WorktreesStayInsideDotWorktreesAndGetIgnoredFilesOnlyWithAYes) {
    more_rules = {{"worktrees", "ask"}};
    // The agent's worktree asked, its copy allowed; the next one asked, its copy closed; the removal.
    start("accept,accept,accept,closed,accept", "100");
    std::ofstream(clone / ".gitignore") << ".env\n";
    run_git(clone, {"add", ".gitignore"});
    run_git(clone, {"commit", "-q", "-m", "ignore"});
    // Written after the ignore rule and never committed, so a checkout can't produce it: finding
    // it in a worktree proves that it was copied.
    std::ofstream(clone / ".env") << "TOKEN=secret\n";
    auto agent = bridge("agent");
    const std::size_t dialogs_before = dialogs_shown();

    const fs::path outside = dir / "outside";
    // The folder is refused before any question, so the script's first worktree answer is still
    // unused for the next call. The checks below cover each trace it could have left: folder,
    // worktree, branch and dialog.
    EXPECT_TRUE(error_of(tool(*agent, "add_worktree",
                              {{"branch", "topic"}, {"create_at", "main"}, {"folder", outside.string()}}))
                    .ends_with(": " + outside.string() + " is outside it. Nothing was added."));
    EXPECT_FALSE(fs::exists(outside));
    // The list begins with the main worktree at position 0, so searching from 1 finds a second
    // entry if there is one.
    EXPECT_EQ(worktree_list().find("worktree ", 1), std::string::npos);
    EXPECT_EQ(run_git(clone, {"branch", "--list", "topic"}), "");
    EXPECT_EQ(dialogs_shown(), dialogs_before);

    const Json added = tool(*agent, "add_worktree", {{"branch", "topic"}, {"create_at", "main"}});
    ASSERT_TRUE(added.contains("structuredContent")) << added.dump() << host->log();
    EXPECT_NE(host->log().find("dialog 'Worktree requested by an agent': Add worktree"), std::string::npos);
    EXPECT_NE(host->log().find("in Work \u203a app, " + (clone / ".worktrees/topic").string() +
                               ", can start with copies of what git ignores in the main folder."),
              std::string::npos)
        << host->log();
    EXPECT_NE(host->log().find("dialog 'Copy ignored files for an agent': Copy"), std::string::npos);
    EXPECT_EQ(read_text(clone / ".worktrees/topic/.env"), "TOKEN=secret\n");
    EXPECT_NE(worktree_list().find("worktree " + (clone / ".worktrees/topic").string() + "\n"),
              std::string::npos);

    // Takes the next two answers, accept and closed. Declining the copy doesn't undo the worktree:
    // it is there with its tracked files, just without the ignored one.
    const Json bare = tool(*agent, "add_worktree", {{"branch", "second"}, {"create_at", "main"}});
    ASSERT_TRUE(bare.contains("structuredContent")) << bare.dump();
    EXPECT_NE(host->log().find("dialog 'Copy ignored files for an agent': Cancel"), std::string::npos);
    EXPECT_TRUE(fs::exists(clone / ".worktrees/second/readme.txt"));
    EXPECT_FALSE(fs::exists(clone / ".worktrees/second/.env"));

    const Json removed = tool(*agent, "remove_worktree", {{"worktree", "topic"}});
    ASSERT_TRUE(removed.contains("structuredContent")) << removed.dump();
    EXPECT_NE(host->log().find("dialog 'Worktree removal requested by an agent': Remove"), std::string::npos);
    EXPECT_EQ(worktree_list().find("/.worktrees/topic\n"), std::string::npos) << worktree_list();
    EXPECT_FALSE(fs::exists(clone / ".worktrees/topic"));
    // Removing the worktree keeps its branch. Two leading spaces mean that no worktree has it
    // checked out; git would print a plus sign if another one still did.
    EXPECT_EQ(run_git(clone, {"branch", "--list", "topic"}), "  topic\n");
}

TEST_F(AgentToolsThroughTheHost, ListsSubmodulesAndUpdatesThemAsAnAgentJob) {
    more_rules = {{"other", "allow"}};
    start("", "100");
    const fs::path source = dir / "libsrc";
    const fs::path library = dir / "lib.git";
    run_git(dir.path(), {"init", "-q", "-b", "main", source.string()});
    std::ofstream(source / "lib.txt") << "lib\n";
    run_git(source, {"add", "lib.txt"});
    run_git(source, {"commit", "-q", "-m", "lib"});
    run_git(dir.path(), {"clone", "-q", "--bare", source.string(), library.string()});
    // Git refuses the file transport for submodules by default, so this single command permits it
    // in order to add the local library.
    run_git(clone,
            {"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.string(), "libs/lib"});
    run_git(clone, {"commit", "-q", "-m", "lib"});
    // Not set up: the update has to clone it from its bare remote.
    run_git(clone, {"submodule", "deinit", "-q", "-f", "libs/lib"});
    // deinit empties the submodule's folder but leaves its repository here, and an update could
    // restore the files from that without contacting the remote.
    fs::remove_all(clone / ".git/modules/libs/lib");
    auto agent = bridge("agent");

    const Json before = tool(*agent, "list_submodules");
    ASSERT_TRUE(before.contains("structuredContent")) << before.dump();
    ASSERT_EQ(before["structuredContent"]["submodules"].size(), 1u);
    EXPECT_EQ(before["structuredContent"]["submodules"][0]["path"], "libs/lib");
    EXPECT_EQ(before["structuredContent"]["submodules"][0]["url"], library.string());
    EXPECT_EQ(before["structuredContent"]["submodules"][0]["state"], "not_set_up");

    const Json updated = tool(*agent, "update_submodules");
    ASSERT_TRUE(updated.contains("structuredContent")) << updated.dump() << host->log();
    EXPECT_EQ(read_text(clone / "libs/lib/lib.txt"), "lib\n");
    // The first character is the state: a space means that the checked out commit is the recorded
    // one, a minus that it isn't set up, a plus that they differ.
    EXPECT_EQ(run_git(clone, {"submodule", "status"}).front(), ' ');
    EXPECT_EQ(tool(*agent, "list_submodules")["structuredContent"]["submodules"][0]["state"], "in_sync");
    EXPECT_EQ(activity().back()["text"], updated["structuredContent"]["message"]);

    // The window saw the job and its final event.
    events->wait_until([&](const std::vector<HostEvent>& seen) {
        // Starts empty on each call and is found again from the full list, so the final event
        // counts only when the job was announced before it.
        std::string job_id;
        for (const auto& event : seen) {
            if (event.name == "agent-job" && event.payload["kind"] == "submodules")
                job_id = event.payload["job_id"];
            if (!job_id.empty() && event.name == "job-event" && event.payload["job_id"] == job_id &&
                event.payload["event"]["kind"] == "synced")
                return true;
        }
        return false;
    });
}

}  // namespace
}  // namespace morvik::test
