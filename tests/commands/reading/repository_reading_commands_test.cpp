/*
 * Opens repositories, reads their status and works out clone destinations through the real
 * handler, with an application state that each test fills directly. SetUp registers that state
 * with the app before any command runs, so a test can put profiles, repositories or remote checks
 * into it and see them in the reply. The clone tests also change environment variables of the
 * whole process and put the old values back at the end.
 */
#include "commands/reading/repository_reading_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "gitconfig/program_home.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

class RepositoryReadingCommands : public ::testing::Test {
protected:
    // The state files are placed in the temporary folder before the state is handed to the app, so
    // the tests work on their own library and check records.
    void SetUp() override {
        state->library_path = dir / "library.json";
        state->remote_checks_path = dir / "remote-checks.json";
        app.registry().manage(state);
    }

    commands::Reply invoke(std::string name, const std::string& record) {
        auto [call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(call), runtime);
        return wait_for(future).reply;
    }

    // {"path": ...} for the folder text.
    static std::string path_record(const std::string& path) {
        return R"({"path": )" + json::write_json(json::Value::from_string(path), json::Layout::Compact) + "}";
    }

    // Comes before `app`, which is built from its path; members are initialized in the order of
    // declaration.
    TempDir dir;
    TempRepo repo = TempRepo::with_commits(1);
    TestApp app{dir.path()};
    std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>();
    commands::Runtime runtime{{.workers = 1, .blocking_threads = 1}};
};

TEST_F(RepositoryReadingCommands, OpenRepositoryShowsTheChecksRecordedForThatPathText) {
    repo.git({"remote", "add", "origin", "/nowhere"});
    repo.git({"tag", "v1"});
    auto head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    // The record is stored under the path text and the remote's name. The guard from `lock()`
    // lasts only to the end of this statement, so it is released before the command runs.
    network::put_remote_check(**state->remote_checks.lock(), repo.path_text(), "origin",
                              {1700000000, {}, std::map<std::string, std::string>{{"v1", head}}});

    auto reply = invoke("open_repository", path_record(repo.path_text()));
    ASSERT_EQ(reply.status, ReplyStatus::Success) << reply.json;
    EXPECT_TRUE(reply.json.starts_with(R"({"path":)")) << reply.json;
    EXPECT_NE(
        reply.json.find(R"("remotes":[{"name":"origin","default_branch":null,"checked_at":1700000000}])"),
        std::string::npos)
        << reply.json;
    // The server's recorded commit for `v1` equals the local tag, so the cell is `same` and no
    // server commit is given.
    EXPECT_NE(reply.json.find(R"("cells":[{"state":"same","server_commit":null}])"), std::string::npos)
        << reply.json;

    // Another spelling of the folder finds no records.
    reply = invoke("open_repository", path_record(repo.path_text() + "/"));
    // The folder still opens, but the added slash makes a different key, so the remote and the tag
    // appear as never checked.
    ASSERT_EQ(reply.status, ReplyStatus::Success) << reply.json;
    EXPECT_NE(reply.json.find(R"("checked_at":null)"), std::string::npos) << reply.json;
    EXPECT_NE(reply.json.find(R"("state":"unchecked")"), std::string::npos) << reply.json;
}

TEST_F(RepositoryReadingCommands, OpenRepositoryAnswersTheOpeningError) {
    // An empty path and a missing one are different errors: the first comes from opening, the
    // second from reading the arguments.
    EXPECT_EQ(invoke("open_repository", R"({"path": ""})").json, error_json("path must not be empty"));
    auto reply = invoke("open_repository", R"({})");
    EXPECT_EQ(reply.status, ReplyStatus::Failure);
    EXPECT_EQ(reply.json,
              error_json("invalid args `path` for command `open_repository`: command open_repository "
                         "missing required key path"));
}

TEST_F(RepositoryReadingCommands, RepoStatusRunsOnTheBlockingPool) {
    // One untracked file is enough to make `changed_files` 1.
    repo.write("new.txt", "new\n");
    auto reply = invoke("repo_status", path_record(repo.path_text()));
    ASSERT_EQ(reply.status, ReplyStatus::Success) << reply.json;
    EXPECT_TRUE(reply.json.starts_with(R"({"current_branch":"main","upstream":null,"changed_files":1,)"))
        << reply.json;
    EXPECT_EQ(invoke("repo_status", R"({"path": ""})").json, error_json("path must not be empty"));
}

TEST_F(RepositoryReadingCommands, CloneDestinationFollowsTheProfilesRepositories) {
    {
        // The inner block releases the library lock before the command, which reads the same
        // profiles, is invoked.
        auto library = state->library.lock();
        for (const char* id : {"p1", "p2"}) {
            library::Profile profile;
            profile.id = id;
            // The std::string makes this a comparison of text; two `const char*` would be compared
            // by address.
            profile.name = id == std::string("p1") ? "Work & Play" : "Other";
            (*library)->profiles.push_back(profile);
        }
        library::RepoEntry entry;
        entry.id = "r1";
        entry.profile_id = "p2";
        entry.path = "/srv/code/app";
        (*library)->repos.push_back(entry);
    }
    // Copied into a string because setenv may invalidate the pointer getenv returned. An empty
    // optional means the variable was not set, which is restored differently from an empty value.
    std::optional<std::string> home;
    if (const char* old = std::getenv("HOME")) home = old;
    ::setenv("HOME", "/home/me", 1);
    // p1 has no repositories, so the path is built from the home folder, `Repos` and the profile
    // name, with `&` turned into `-`. The last part of the URL without `.git` gives `tool`.
    EXPECT_EQ(invoke("clone_destination", R"({"profileId": "p1", "url": "git@host:team/tool.git"})").json,
              R"("/home/me/Repos/Work - Play/tool")");
    // p2 has a repository at `/srv/code/app`, so the clone goes beside it.
    EXPECT_EQ(invoke("clone_destination", R"({"profileId": "p2", "url": "git@host:team/tool.git"})").json,
              R"("/srv/code/tool")");
    // The unknown profile is what gets reported, though `x` is hardly a URL either.
    EXPECT_EQ(invoke("clone_destination", R"({"profileId": "p3", "url": "x"})").json,
              error_json("no profile with id p3"));
    // The checks above are EXPECTs, so a failed one still reaches this restoring.
    if (home)
        ::setenv("HOME", home->c_str(), 1);
    else
        ::unsetenv("HOME");
}

// The desktop program points HOME at its own folder for libgit2; a clone still goes under the
// user's own home.
TEST_F(RepositoryReadingCommands, CloneDestinationUsesTheUsersHomeNotTheProgramsStandIn) {
    {
        auto library = state->library.lock();
        library::Profile profile;
        profile.id = "p1";
        profile.name = "Work";
        (*library)->profiles.push_back(profile);
    }
    // Not only HOME is saved, since the call below may set the other folders as well.
    const char* variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                               "XDG_CACHE_HOME"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : variables) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", "/home/me", 1);
    ASSERT_TRUE(gitconfig::use_program_home(dir.path()));
    // Makes sure HOME really was replaced; otherwise the next check would pass without showing
    // anything.
    EXPECT_NE(std::string(std::getenv("HOME")), "/home/me");
    EXPECT_EQ(invoke("clone_destination", R"({"profileId": "p1", "url": "git@host:team/tool.git"})").json,
              R"("/home/me/Repos/Work/tool")");
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i])
            ::setenv(variables[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(variables[i]);
}

}  // namespace
}  // namespace morvik::test
