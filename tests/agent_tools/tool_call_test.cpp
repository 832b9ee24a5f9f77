/*
 * Sends tool calls by name and JSON arguments through call_tool_task and checks the answer, the
 * real repository and what RecordingHost kept. A call passes the tool name, the repository id and
 * the rule for that tool; a rule of Ask adds a dialog before the work. Changing tools leave a
 * record of success or failure, and several also keep a backup ref under refs/morvik/. Many tests
 * check that something did not happen, such as a dialog, a claim or a new ref, because the order
 * of the checks is part of the behaviour.
 */
#include "agent_tools/tool_call.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "agent/tool_groups.hpp"
#include "agent_tools/push_tools.hpp"
#include "recording_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::agent_tools {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::TempDir;
using test::TempRepo;

// Every grouped tool at one mode in one repository.
agent::EffectiveRules every_tool(agent::Mode mode) {
    agent::EffectiveRules rules;
    // Filled from the table of groups, so a tool added to a group gets a rule here without a
    // change to the tests.
    for (const auto& group : agent::tool_groups)
        for (auto tool : group.tools) rules[std::string(tool)] = mode;
    return rules;
}

// Starts with one open repository, r1, where the grouped tools are allowed. A test that needs a
// dialog or a refusal changes single rules after SetUp.
struct ToolCalls : ::testing::Test {
    TempRepo repo = TempRepo::with_commits(1);
    RecordingHost host;
    void SetUp() override {
        host.repos.push_back(
            {"r1", "app", "Work \u203a app", repo.path_text(), every_tool(agent::Mode::Allow)});
    }
    void set_rule(const std::string& tool, agent::Mode mode) { host.repos[0].rules[tool] = mode; }
    Result<Json> call(const std::string& tool, Json arguments) {
        return call_tool_task(host, tool, arguments);
    }
};

// Tool names are case-sensitive, so Commit is unknown. introduce is turned away before its
// arguments matter, as it has no repo_id here. A blank id and a number both count as missing,
// while a well-formed but unknown id gets its own text.
TEST_F(ToolCalls, RefuseUnknownNamesIntroduceAndUnopenedRepositories) {
    const struct {
        std::string tool;
        Json arguments;
        std::string error;
    } cases[] = {
        {"Commit", {{"repo_id", "r1"}}, "no tool named Commit"},
        {"introduce", {{"name", "x"}}, "introduce is answered by the connection to Morvik"},
        {"commit", {{"repo_id", "r2"}}, "no repository with id r2"},
        {"commit", {{"repo_id", "  "}}, "repo_id is required"},
        {"list_refs", {{"repo_id", 7}}, "repo_id is required"},
        {"list_refs",
         {{"repo_id", "r1"}, {"worktree", "nope"}},
         "Work \u203a app has no worktree nope: list_worktrees lists them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        auto answer = call(c.tool, c.arguments);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), c.error);
    }
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_TRUE(host.activity.empty());  // unknown repositories and reading tools are not recorded
}

// The engine would cut the text at its NUL, and the question would show it cut there too.
TEST_F(ToolCalls, RefuseATextHoldingNulBeforeAskingOrWorking) {
    // With Ask set, a check that came after the question would leave a dialog behind; the empty
    // dialog list below proves the order.
    set_rule("create_branch", agent::Mode::Ask);
    // The length is needed: built from the literal alone, the string would end at the NUL and be
    // empty.
    const std::string nul{"\0", 1};
    const struct {
        std::string tool;
        Json arguments;
        std::string error;
    } cases[] = {
        {"create_branch",
         {{"repo_id", "r1"}, {"name", "x" + nul + "y"}},
         "invalid name: nul byte found in provided data at position: 1"},
        {"switch_branch",
         {{"repo_id", "r1"}, {"branch", "main" + nul + "zzz"}},
         "invalid branch: nul byte found in provided data at position: 4"},
        {"stage",
         {{"repo_id", "r1"}, {"paths", {"file1.txt", nul}}},
         "invalid paths: nul byte found in provided data at position: 0"},
    };
    // Positions count from zero within the single text: x is one byte, so its NUL is at 1, and
    // main puts it at 4. In a list the count starts anew for each element, so the second path
    // reports 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        auto answer = call(c.tool, c.arguments);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), c.error);
    }
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname)"}), "refs/heads/main\n");
}

TEST_F(ToolCalls, OffIsRefusedWithoutADialogAndRecorded) {
    set_rule("stage", agent::Mode::Off);
    // A tool without a rule is treated like one that is off, so both calls must give the same
    // refusal.
    host.repos[0].rules.erase("unstage");
    for (const std::string tool : {"stage", "unstage"}) {
        auto answer = call(tool, {{"repo_id", "r1"}, {"paths", {"file1.txt"}}});
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), "Work \u203a app doesn't let agents use " + tool +
                                      ": the user can allow it in Morvik (Settings \u203a Agent access)");
    }
    EXPECT_TRUE(host.dialogs.empty());
    // Refusals are recorded too, with an empty list of commands because git was not run.
    ASSERT_EQ(host.activity.size(), 2u);
    EXPECT_EQ(host.activity[0]["tool"], "stage");
    EXPECT_EQ(host.activity[0]["commands"], Json::array());
}

TEST_F(ToolCalls, AskDeclinedLeavesOneRequestEntry) {
    set_rule("commit", agent::Mode::Ask);
    // The summary is left out on purpose. The question comes before the check of the arguments, so
    // the dialog shows empty quotation marks and the answer speaks of the user, not of the
    // summary.
    auto answer = call("commit", {{"repo_id", "r1"}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "The user declined. Nothing was changed.");
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "Change requested by an agent");
    EXPECT_EQ(host.dialogs[0].message,
              "An agent asks to commit what is staged as \u201c\u201d in Work \u203a app.");
    EXPECT_EQ(host.dialogs[0].button, "Allow");
    // A declined question is recorded under the name request and not under commit, and there is no
    // second record for the tool itself.
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0], (Json{{"tool", "request"},
                                      {"message", "Declined: Change requested by an agent"},
                                      {"commands", Json::array()},
                                      {"repo_id", "r1"}}));
}

TEST_F(ToolCalls, AskAllowedThenChecksTheArguments) {
    set_rule("commit", agent::Mode::Ask);
    // One yes is enough to reach the argument check, which then fails. The single record belongs
    // to the commit and holds its error; the granted question adds none.
    host.answers = {true};
    auto answer = call("commit", {{"repo_id", "r1"}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "summary is required");
    EXPECT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0]["error"], "summary is required");
}

// requested_action works on raw arguments that have not been checked, so it has to cope with bad
// ones: the number among the paths is skipped, blanks around feature are trimmed and index -1
// reads as 0. A tool without a wording of its own, like list_refs, shows its name with spaces for
// underscores.
TEST_F(ToolCalls, GenericQuestionNamesWhatIsAsked) {
    const struct {
        std::string tool;
        Json arguments;
        std::string what;
    } cases[] = {
        {"stage", {{"paths", {"a.txt", 3, "b.txt"}}}, "stage a.txt, b.txt"},
        {"merge", {{"source", " feature "}}, "merge feature into the checked-out branch"},
        {"create_tag", {{"name", "v1"}}, "create the tag v1 at HEAD"},
        {"stash_apply", {{"index", 2}, {"pop", true}}, "pop stash@{2}"},
        {"stash_apply", {{"index", -1}}, "apply stash@{0}"},
        {"update_submodules", {}, "update the submodules"},
        {"lock_file", {{"path", "art.psd"}}, "lock art.psd on origin's Git LFS server"},
        {"list_refs", {}, "list refs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(requested_action(c.tool, c.arguments), c.what);
    }
}

TEST_F(ToolCalls, CommitKeepsABackupOnlyWhenItCommitted) {
    repo.write("new.txt", "new\n");
    repo.git({"add", "new.txt"});
    auto answer = call("commit", {{"repo_id", "r1"}, {"summary", "Add new"}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    // The message shows the first seven characters of the commit id, so the full id is cut to
    // match.
    const std::string id = repo.git({"rev-parse", "HEAD"}).substr(0, 7);
    EXPECT_EQ((*answer)["message"], "Committed " + id + " \"Add new\".");
    const std::string backup = (*answer)["backup"];
    EXPECT_TRUE(backup.starts_with("refs/morvik/")) << backup;
    // for-each-ref prints one line per ref, so equality with this one line also proves that there
    // is no second backup.
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname)", "refs/morvik/"}), backup + "\n");
    ASSERT_EQ((*answer)["commands"].size(), 2u);
    // The backup is made before the commit, so its update-ref is the first command listed.
    EXPECT_TRUE((*answer)["commands"][0].get<std::string>().starts_with("git update-ref " + backup));
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0]["message"], (*answer)["message"]);

    // Nothing staged: the engine's text, and the backup made for it is gone again.
    auto nothing = call("commit", {{"repo_id", "r1"}, {"summary", "Again"}});
    ASSERT_FALSE(nothing.has_value());
    EXPECT_EQ(nothing.error(), "nothing staged to commit");
    // The list is the same as before the failed call: the first backup is untouched and none was
    // added.
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname)", "refs/morvik/"}), backup + "\n");
    EXPECT_EQ(host.activity.back()["error"], "nothing staged to commit");
}

TEST_F(ToolCalls, CommitNeedsAnIdentityAndStopsOnNewsFromOrigin) {
    repo.write("new.txt", "new\n");
    repo.git({"add", "new.txt"});
    host.identity.reset();
    auto no_identity = call("commit", {{"repo_id", "r1"}, {"summary", "Add"}});
    ASSERT_FALSE(no_identity.has_value());
    EXPECT_EQ(
        no_identity.error(),
        "no commit identity: the user hasn't set a name and email on Work \u203a app's profile in Morvik");
    // The missing identity is noticed before the repository is claimed, so run_claimed was not
    // called.
    EXPECT_EQ(host.claims, 0);

    host.identity = Identity{"A", "a@example.com"};
    // The address is never contacted, since the host answers the fetch from its fetched field.
    repo.git({"remote", "add", "origin", "/nowhere"});
    // One new commit, origin/main moved and origin/topic new. As there are branch names to give,
    // the refusal lists them instead of the number of commits.
    host.fetched = OriginFetch{{1, {"origin/main"}, {"origin/topic"}, {}}, {"git fetch origin"}};
    auto refused = call("commit", {{"repo_id", "r1"}, {"summary", "Add"}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "origin changed since Work \u203a app last looked: origin/main moved, origin/topic is new. "
              "Nothing was "
              "committed. Stop here and tell the user: they review it in Morvik before you go on.");
    EXPECT_EQ(host.claims, 0);
    // The check of origin comes before the backup, so a refusal here leaves no ref to clean up.
    EXPECT_EQ(repo.git({"for-each-ref", "refs/morvik/"}), "");
    ASSERT_EQ(host.activity.size(), 3u);  // the identity failure, the fetch, the refusal
    EXPECT_EQ(host.activity[1]["tool"], "fetch");
    EXPECT_EQ(host.activity[1]["summary"]["new_commits"], 1);

    // Without branch names the text falls back to the count, here 3 new commits.
    host.fetched = OriginFetch{{3, {}, {}, {}}, {}};
    EXPECT_NE(
        call("commit", {{"repo_id", "r1"}, {"summary", "Add"}}).error().find(": 3 new commits. Nothing"),
        std::string::npos);
    // A fetch that fails also stops the commit: not knowing about changes on origin is treated
    // like having some.
    host.fetched = fail("could not resolve host");
    EXPECT_EQ(call("commit", {{"repo_id", "r1"}, {"summary", "Add"}}).error(),
              "couldn't check origin for new changes (could not resolve host). Nothing was committed.");
}

TEST_F(ToolCalls, DiscardAsksWithTheFilesAndKeepsTheWork) {
    set_rule("discard_changes", agent::Mode::Ask);
    repo.write("file1.txt", "changed\n");
    repo.write("fresh.txt", "new\n");
    // The list of files is worked out before the question, so asking for an unchanged file ends
    // without a dialog even though the rule is Ask.
    auto unchanged = call("discard_changes", {{"repo_id", "r1"}, {"paths", {"file0.txt"}}});
    EXPECT_EQ(unchanged.error(), "nothing to discard there: those files have no uncommitted changes");
    EXPECT_TRUE(host.dialogs.empty());

    host.answers = {true};
    // Leaving out paths means the whole working tree. file1.txt is tracked and goes back to its
    // committed text, while fresh.txt is untracked and gets deleted, which is why the dialog marks
    // it.
    auto answer = call("discard_changes", {{"repo_id", "r1"}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "Discard requested by an agent");
    EXPECT_EQ(
        host.dialogs[0].message,
        "An agent asks to discard changes in Work \u203a app:\n\nfile1.txt\nfresh.txt (new: deleted)\n\nThey "
        "go back to the last commit; what goes is kept 30 days in Kept.");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    // What was discarded has to remain reachable, so a ref under refs/morvik/ must exist
    // afterwards.
    EXPECT_NE(repo.git({"for-each-ref", "refs/morvik/"}), "");
}

TEST_F(ToolCalls, DiscardListsTwentyFilesAndHowManyMore) {
    // Two digits make the names sort by number: f00 to f19 are the twenty shown, and f20 to f24
    // are the five that are merely counted.
    for (int i = 0; i < 25; ++i) repo.write(fmt::format("f{:02}.txt", i), "x\n");
    auto answer = call("discard_changes", {{"repo_id", "r1"}});
    ASSERT_TRUE(answer.has_value()) << answer.error();  // allowed: no dialog
    EXPECT_TRUE(host.dialogs.empty());
    set_rule("discard_changes", agent::Mode::Ask);
    // The allowed call above deleted the files, so they are written again for the question.
    for (int i = 0; i < 25; ++i) repo.write(fmt::format("f{:02}.txt", i), "x\n");
    // No answer is queued, which the host takes as a no.
    EXPECT_EQ(call("discard_changes", {{"repo_id", "r1"}}).error(),
              "The user declined. Nothing was discarded.");
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_NE(host.dialogs[0].message.find("f19.txt (new: deleted)\n\u2026and 5 more\n\n"),
              std::string::npos);
    EXPECT_EQ(host.dialogs[0].message.find("f20.txt"), std::string::npos);
}

TEST_F(ToolCalls, ReadingToolsAnswerTheRepository) {
    auto refs = call("list_refs", {{"repo_id", "r1"}});
    ASSERT_TRUE(refs.has_value()) << refs.error();
    EXPECT_EQ(refs->size(), 7u);
    EXPECT_EQ((*refs)["current_branch"], "main");
    // Makes the history two commits long, so the counts below can tell a limit of one from a
    // larger one.
    repo.commit_all("second");
    const struct {
        Json limit;
        std::size_t count;
    } cases[] = {{0, 1}, {500, 2}, {1.5, 2}, {Json(), 2}};
    for (const auto& c : cases) {
        Json arguments{{"repo_id", "r1"}};
        // The null case leaves limit out altogether. The others show that 0 is raised to 1, that
        // 500 returns the two commits there are, and that 1.5 is not cut down to 1.
        if (!c.limit.is_null()) arguments["limit"] = c.limit;
        auto log = call("commit_log", arguments);
        ASSERT_TRUE(log.has_value()) << log.error();
        EXPECT_EQ((*log)["commits"].size(), c.count);
        EXPECT_FALSE((*log)["commits"][0].contains("lane"));
    }
    // The tool that lists worktrees doesn't refuse the unknown name x, unlike list_refs: it is
    // where a caller learns the valid names. The main worktree has a null name.
    auto worktrees = call("list_worktrees", {{"repo_id", "r1"}, {"worktree", "x"}});
    ASSERT_TRUE(worktrees.has_value()) << worktrees.error();
    EXPECT_EQ((*worktrees)["worktrees"][0]["name"], Json());
    EXPECT_EQ((*worktrees)["worktrees"][0]["main"], true);
    EXPECT_EQ(call("commit_detail", {{"repo_id", "r1"}, {"commit", "0000000"}}).has_value(), false);
    EXPECT_EQ(call("lfs_status", {{"repo_id", "r1"}}).value(),
              (Json{{"message", "No Git LFS files in the checked-out commit."}, {"state", "not_used"}}));
    // Reading tools leave no record, neither for the answers above nor for the failed
    // commit_detail.
    EXPECT_TRUE(host.activity.empty());
}

TEST_F(ToolCalls, AgentsAddWorktreesOnlyInsideDotWorktrees) {
    TempDir outside;
    const fs::path main = repo.path();
    fs::create_directories(main / ".worktrees");
    // A link inside the permitted folder that points out of it, so comparing path texts alone
    // would let the last case through.
    fs::create_directory_symlink(outside.path(), main / ".worktrees" / "out");
    const std::string root = (main / ".worktrees").string();
    const struct {
        // folder is what the agent sends and shown is the path the refusal names. Relative folders
        // start at the main worktree and dots are resolved, so .worktrees/../x becomes x beside
        // .worktrees. The folder .worktrees itself is refused too, as it is not inside itself. The
        // link case is shown as written, not as the target it leads to.
        std::string folder, shown;
    } cases[] = {
        {(outside / "elsewhere").string(), (outside / "elsewhere").string()},
        {"../sibling", (main.parent_path() / "sibling").string()},
        {".worktrees/../x", (main / "x").string()},
        {".worktrees", root},
        {".worktrees/out/x", root + "/out/x"},  // a link inside leads out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto answer =
            call("add_worktree",
                 {{"repo_id", "r1"}, {"branch", "topic"}, {"create_at", "HEAD"}, {"folder", c.folder}});
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), "an agent can add a worktree only inside " + root +
                                      " (leave out folder for " + root + "/topic): " + c.shown +
                                      " is outside it. Nothing was added.");
    }
    EXPECT_FALSE(fs::exists(outside / "elsewhere"));
    EXPECT_FALSE(fs::exists(main.parent_path() / "sibling"));
    // The calls asked for a new branch as well, so its absence shows that the folder is checked
    // before the branch is made.
    EXPECT_EQ(repo.git({"branch", "--list", "topic"}), "");
    // The listing starts with "worktree " at position 0. Searching from 1 would find a second
    // entry, so npos means that just the main worktree exists.
    EXPECT_EQ(repo.git({"worktree", "list", "--porcelain"}).find("worktree ", 1), std::string::npos);
    EXPECT_TRUE(host.dialogs.empty());

    auto added =
        call("add_worktree",
             {{"repo_id", "r1"}, {"branch", "topic"}, {"create_at", "HEAD"}, {"folder", ".worktrees/mine"}});
    ASSERT_TRUE(added.has_value()) << added.error();
    EXPECT_EQ((*added)["message"], root + "/mine");
    // The trailing space ends the path, so a folder whose name merely begins with mine would not
    // match.
    EXPECT_NE(repo.git({"worktree", "list"}).find(root + "/mine "), std::string::npos);
    EXPECT_TRUE(host.dialogs.empty());  // allowed, and nothing ignored to copy
}

TEST_F(ToolCalls, IgnoredFilesGoIntoAWorktreeOnlyWithTheUsersYes) {
    repo.write(".gitignore", ".env\nbuild/\n");
    repo.commit_all("ignore");
    repo.write(".env", "TOKEN=secret\n");
    repo.write("build/out.o", "x\n");
    // Holds one yes, for the first worktree. The second call finds the queue empty and is
    // declined.
    host.answers = {true};
    auto copied = call("add_worktree", {{"repo_id", "r1"}, {"branch", "one"}, {"create_at", "HEAD"}});
    ASSERT_TRUE(copied.has_value()) << copied.error();
    ASSERT_EQ(host.dialogs.size(), 1u);  // the rule allows worktrees, not handing out secrets
    EXPECT_EQ(host.dialogs[0].title, "Copy ignored files for an agent");
    EXPECT_EQ(host.dialogs[0].button, "Copy");
    // Without a folder argument the worktree goes to .worktrees plus the branch name. build/ is
    // listed once as a folder, not file by file, yet its contents are copied along with it.
    EXPECT_EQ(
        host.dialogs[0].message,
        "An agent's new worktree in Work \u203a app, " + repo.path_text() +
            "/.worktrees/one, can start with copies of what git ignores in the main folder. They may hold "
            "secrets (keys, passwords, tokens) that the agent can then read:\n\n.env\nbuild/\n\nCopy them? "
            "Without them the worktree is added all the same.");
    EXPECT_TRUE(fs::exists(repo.path() / ".worktrees/one/.env"));
    EXPECT_TRUE(fs::exists(repo.path() / ".worktrees/one/build/out.o"));

    auto declined = call("add_worktree", {{"repo_id", "r1"}, {"branch", "two"}, {"create_at", "HEAD"}});
    ASSERT_TRUE(declined.has_value()) << declined.error();
    EXPECT_EQ(host.dialogs.size(), 2u);
    // Declining the copy doesn't cancel the worktree: tracked files are checked out, and just the
    // ignored ones stay behind.
    EXPECT_TRUE(fs::exists(repo.path() / ".worktrees/two/file1.txt"));
    EXPECT_FALSE(fs::exists(repo.path() / ".worktrees/two/.env"));
    EXPECT_EQ((*declined)["commands"].size(), 1u);  // the worktree add, no copy
}

TEST_F(ToolCalls, RemoveWorktreeAsksOnlyForCleanLinkedWorktrees) {
    repo.git({"worktree", "add", "-q", "-b", "w", ".worktrees/w"});
    // An untracked file is enough to count as uncommitted work, since removing the folder would
    // lose it.
    std::ofstream(repo.path() / ".worktrees/w/loose.txt") << "loose\n";
    EXPECT_EQ(call("remove_worktree", {{"repo_id", "r1"}, {"worktree", "w"}}).error(),
              "worktree w has uncommitted changes: commit or stash them there first. Nothing was removed.");
    // The main worktree has no name, so main finds nothing, although a branch of that name is
    // checked out there.
    EXPECT_EQ(call("remove_worktree", {{"repo_id", "r1"}, {"worktree", "main"}}).error(),
              "Work \u203a app has no worktree main: list_worktrees lists them");
    EXPECT_TRUE(host.dialogs.empty());

    // Once the loose file is gone the worktree counts as unchanged, and the same call now gets as
    // far as the question.
    fs::remove(repo.path() / ".worktrees/w/loose.txt");
    set_rule("remove_worktree", agent::Mode::Ask);
    host.answers = {true};
    auto removed = call("remove_worktree", {{"repo_id", "r1"}, {"worktree", "w"}});
    ASSERT_TRUE(removed.has_value()) << removed.error();
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].message, "An agent asks to remove a worktree in Work \u203a app:\n\nw, at " +
                                           repo.path_text() +
                                           "/.worktrees/w (its folder is deleted; branch w stays)");
    EXPECT_FALSE(fs::exists(repo.path() / ".worktrees/w"));
    // Two leading blanks mean that the branch is checked out nowhere; git would print a plus sign
    // while a linked worktree still held it.
    EXPECT_EQ(repo.git({"branch", "--list", "w"}), "  w\n");
}

TEST_F(ToolCalls, UpdateSubmodulesPassesOnlyTheStringPaths) {
    // The number is dropped and lib is passed on, without an error for the mixed list.
    ASSERT_TRUE(call("update_submodules", {{"repo_id", "r1"}, {"paths", {3, "lib"}}}).has_value());
    auto every = call("update_submodules", {{"repo_id", "r1"}});
    ASSERT_TRUE(every.has_value()) << every.error();
    EXPECT_EQ(*every, (Json{{"message", "Submodules are up to date."}, {"commands", Json::array()}}));
    // The second call named no paths and handed on an empty list.
    EXPECT_EQ(host.submodule_jobs, (std::vector<std::vector<std::string>>{{"lib"}, {}}));
    ASSERT_EQ(host.activity.size(), 2u);
    EXPECT_EQ(host.activity[1]["tool"], "update_submodules");
}

TEST_F(ToolCalls, BranchesAndTagsAnswerTheirOwnMessages) {
    auto created = call("create_branch", {{"repo_id", "r1"}, {"name", " feature "}});
    ASSERT_TRUE(created.has_value()) << created.error();
    EXPECT_EQ((*created)["message"], "Created branch feature.");
    EXPECT_EQ((*created)["commands"], Json::array({"git branch feature HEAD"}));
    // Reading a missing key of a non-const Json gives null, so this holds whether backup is null
    // or left out.
    EXPECT_EQ((*created)["backup"], Json());

    // A remote branch without a local one: made, tracking it.
    repo.git({"remote", "add", "origin", "/nowhere"});
    // Stands in for a fetch: the remote-tracking branch is made by hand, as the origin here can't
    // be reached.
    repo.git({"update-ref", "refs/remotes/origin/topic", "HEAD"});
    const struct {
        std::string branch, message;
    } switches[] = {
        {"feature", "Switched to feature."},
        {"feature", "Already on feature."},
        {"origin/topic", "Switched to a new branch topic, tracking origin/topic."},
    };
    // The order of the table matters: the second row answers "Already on" because the first has
    // just switched to that branch.
    for (const auto& c : switches) {
        SCOPED_TRACE(c.branch);
        auto switched = call("switch_branch", {{"repo_id", "r1"}, {"branch", c.branch}});
        ASSERT_TRUE(switched.has_value()) << switched.error();
        EXPECT_EQ((*switched)["message"], c.message);
    }
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "topic@{upstream}"}), "origin/topic\n");

    // Blanks are no message: a lightweight tag, which needs no identity.
    host.identity.reset();
    auto light = call("create_tag", {{"repo_id", "r1"}, {"name", "v1"}, {"message", "   "}});
    ASSERT_TRUE(light.has_value()) << light.error();
    EXPECT_EQ((*light)["message"], "Created tag v1 at HEAD.");
    // A real message makes an annotated tag, which records a tagger, so the identity that v1 did
    // without is now required.
    EXPECT_EQ(
        call("create_tag", {{"repo_id", "r1"}, {"name", "v2"}, {"message", "Notes"}}).error(),
        "no commit identity: the user hasn't set a name and email on Work \u203a app's profile in Morvik");
    host.identity = Identity{"Tagger", "tagger@example.com"};
    auto annotated = call("create_tag", {{"repo_id", "r1"}, {"name", "v2"}, {"message", "Notes"}});
    ASSERT_TRUE(annotated.has_value()) << annotated.error();
    EXPECT_EQ((*annotated)["message"], "Created annotated tag v2 at HEAD.");
    // git tells the two kinds apart: an annotated tag is an object of its own, while a lightweight
    // one leads straight to the commit.
    EXPECT_EQ(repo.git({"cat-file", "-t", "v2"}), "tag\n");
    EXPECT_EQ(repo.git({"cat-file", "-t", "v1"}), "commit\n");
}

}  // namespace
}  // namespace morvik::agent_tools

namespace morvik::agent_tools {
namespace {

TEST_F(ToolCalls, PushRefusesBeforeAskingWhatCannotGo) {
    repo.git({"remote", "add", "origin", "/nowhere"});
    // With HEAD detached there is no current branch to fall back on when the call names none.
    repo.git({"switch", "-q", "--detach"});
    EXPECT_EQ(call("push", {{"repo_id", "r1"}}).error(),
              "nothing is checked out (a detached HEAD): name the branch to push");
    EXPECT_EQ(call("push_tag", {{"repo_id", "r1"}, {"tag", "v9"}}).error(), "no such tag: v9");
    // Both refusals come from local state, before origin is asked for news.
    EXPECT_EQ(host.fetches, 0);

    repo.git({"switch", "-q", "main"});
    repo.commit_all("second");
    repo.commit_all("third");
    // The remote-tracking branch has to take HEAD before the reset. Afterwards main is two commits
    // back, so origin/main has 2 commits that main lacks, without a real remote.
    repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    repo.git({"branch", "-q", "--set-upstream-to=origin/main", "main"});
    repo.git({"reset", "-q", "--hard", "HEAD~2"});
    EXPECT_EQ(call("push", {{"repo_id", "r1"}}).error(),
              "origin/main has 2 commits main doesn't: merge or pull first. Nothing was pushed.");
    EXPECT_TRUE(host.dialogs.empty());
}

TEST_F(ToolCalls, MergeIntoAnotherBranchBacksThatOneUp) {
    // Made before the next commit, so target is one behind main and the merge can move it forward
    // to the same commit, as the last check expects.
    repo.git({"branch", "target"});
    repo.commit_all("on main");
    auto merged = call("merge", {{"repo_id", "r1"}, {"source", "main"}, {"into", "target"}});
    ASSERT_TRUE(merged.has_value()) << merged.error();
    const std::string backup = (*merged)["backup"];
    // The backup's name holds the branch that moves, target, and not main, which is checked out
    // and stays where it is.
    EXPECT_NE(backup.find("/target/"), std::string::npos) << backup;
    EXPECT_EQ(repo.git({"rev-parse", "target"}), repo.git({"rev-parse", "main"}));
}

TEST_F(ToolCalls, StashesIncludeUntrackedFilesAndDropsAsk) {
    repo.write("loose.txt", "loose\n");
    auto stashed = call("stash", {{"repo_id", "r1"}});
    ASSERT_TRUE(stashed.has_value()) << stashed.error();
    // A clean status proves that the untracked loose.txt went into the stash as well, with no
    // extra argument.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    auto applied = call("stash_apply", {{"repo_id", "r1"}, {"index", 0}});
    ASSERT_TRUE(applied.has_value()) << applied.error();
    EXPECT_EQ(repo.git({"stash", "list"}).empty(), false);  // applied, and kept
    // The index is checked against the stashes that exist: there is one, stash@{0}, so 3 is
    // refused.
    EXPECT_EQ(call("stash_drop", {{"repo_id", "r1"}, {"index", 3}}).error(), "no stash@{3}");
    set_rule("stash_drop", agent::Mode::Ask);
    // The host has no answer queued, so this is declined; the dialog still names the stash and
    // says how long its backup is kept.
    EXPECT_EQ(call("stash_drop", {{"repo_id", "r1"}, {"index", 0}}).error(),
              "The user declined. Nothing was dropped.");
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "Drop requested by an agent");
    EXPECT_TRUE(host.dialogs[0].message.starts_with(
        "An agent asks to drop a stash in Work \u203a app:\n\nstash@{0}: "));
    EXPECT_TRUE(host.dialogs[0].message.ends_with(" (kept 30 days as a backup ref)"));
}

TEST(PushDetails, NameWhatGoesAndHowManyMore) {
    // The total is 12 but two commits are listed, so the text ends with the 10 that are left over.
    git::PushCommits first{"topic", "origin", "topic", "", {"abc1234 one", "def5678 two"}, 12, 0, true};
    EXPECT_EQ(push_details(first, true),
              "Publish topic to origin as a new branch topic: 12 commits. topic will track origin/topic.\n  "
              "abc1234 "
              "one\n  def5678 two\n  \u2026 and 10 more");
    // One commit in total and one listed: the singular is used and there is no line for the rest.
    git::PushCommits more{"main", "origin", "main", "", {"abc1234 one"}, 1, 0, false};
    EXPECT_EQ(push_details(more, false), "Push 1 commit from main to origin/main.\n  abc1234 one");
}

}  // namespace
}  // namespace morvik::agent_tools
