// The Git LFS tools against the test LFS server, their jobs run as an agent's jobs.
#include <gtest/gtest.h>

#include <filesystem>

#include "agent_tools/tool_call.hpp"
#include "lfs/locks_client.hpp"
#include "recording_host.hpp"
#include "support/lfs_server.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;
using test::TempRepo;
namespace fs = std::filesystem;

// A repository whose lockable a.bin and b.bin are Git LFS files of the test server.
struct LfsTools : ::testing::Test {
    test::LfsServer server;
    test::JobTestApp app;
    TempRepo repo = TempRepo::empty();
    TempRepo origin = TempRepo::bare();
    // The host keeps a plain pointer to app. Members are destroyed in reverse order, so declaring
    // it after app makes it go first.
    RecordingHost host;
    // Far longer than a Git LFS pointer, so a file holding the content can't be mistaken for its
    // stub.
    const std::string content = std::string(5000, 'a');

    void SetUp() override {
        // The order matters: the filters and attributes must be in place before commit_all, or the
        // .bin files would be committed as plain blobs instead of pointers.
        repo.git({"lfs", "install", "--local"});
        repo.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text lockable\n");
        repo.write("a.bin", content);
        repo.write("b.bin", "b\n");
        repo.commit_all("lfs files");
        // Sends Git LFS requests to the test server; origin is a bare repository that gives the
        // lock calls a remote to name.
        repo.git({"config", "lfs.url", server.url()});
        repo.git({"remote", "add", "origin", origin.path_text()});
        agent::EffectiveRules rules;
        for (auto tool : {"lfs_pull", "list_locks", "lock_file", "unlock_file"})
            rules[tool] = agent::Mode::Allow;
        host.repos.push_back({"r1", "app", "Work \u203a app", repo.path_text(), rules});
        host.jobs_app = &app;
    }
    Result<Json> call(const std::string& tool, Json arguments) {
        // An empty argument list arrives as a null Json, which the first operator[] turns into an
        // object.
        arguments["repo_id"] = "r1";
        return call_tool_task(host, tool, arguments);
    }
    std::vector<std::string> lock_paths(const Json& result) {
        std::vector<std::string> paths;
        for (const auto& lock : result["locks"]) paths.push_back(lock["path"]);
        return paths;
    }
};

TEST_F(LfsTools, PullReplacesAStubWithItsFile) {
    // Nothing was pushed, so the object has to be put on the server by hand before it can be
    // pulled.
    server.put_object(content);
    const std::string pointer = repo.git({"cat-file", "-p", "HEAD:a.bin"});
    // Git LFS keeps lockable files read-only until they are locked, so writing the stub needs the
    // owner's write permission first.
    fs::permissions(repo.path() / "a.bin", fs::perms::owner_write, fs::perm_options::add);
    repo.write("a.bin", pointer);
    auto pulled = call("lfs_pull", {});
    ASSERT_TRUE(pulled.has_value()) << pulled.error();
    EXPECT_EQ(*pulled, (Json{{"message", "Got 1 file from Git LFS."}, {"commands", {"git lfs pull"}}}));
    EXPECT_EQ(test::read_file(repo.path() / "a.bin"), content);
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0]["tool"], "lfs_pull");
}

TEST_F(LfsTools, LocksAnswerTheCacheTheJobRefreshed) {
    // The missing path is found before a job starts, which the job count of zero confirms.
    EXPECT_EQ(call("lock_file", {}).error(), "path is required");
    EXPECT_EQ(host.lfs_jobs, 0);

    auto locked = call("lock_file", {{"path", "a.bin"}});
    ASSERT_TRUE(locked.has_value()) << locked.error();
    EXPECT_EQ((*locked)["message"], "Locked a.bin.");
    EXPECT_EQ((*locked)["commands"], Json::array({"git lfs lock a.bin"}));
    ASSERT_EQ(lock_paths(*locked), std::vector<std::string>{"a.bin"});
    EXPECT_EQ((*locked)["locks"][0]["mine"], true);

    // Someone else takes b.bin: the listing shows it, and unlocking it is refused.
    server.set_knobs({{"user", "robin"}});
    // This lock bypasses the tools, so the listing can show it only by asking the server again.
    // The knobs are reset afterwards, which makes the next calls come from the first user and the
    // lock on b.bin someone else's.
    ASSERT_TRUE(lfs::lfs_locks_client(repo.path_text(), "origin", lfs::TakeLock{"b.bin"}, {}));
    server.set_knobs({});
    auto listed = call("list_locks", {});
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ((*listed)["message"], "2 files are locked, 1 by you.");
    EXPECT_EQ(lock_paths(*listed), (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(call("unlock_file", {{"path", "b.bin"}}).error(),
              "b.bin is locked by robin: unlocking it means forcing it");

    auto unlocked = call("unlock_file", {{"path", "a.bin"}});
    ASSERT_TRUE(unlocked.has_value()) << unlocked.error();
    EXPECT_EQ((*unlocked)["message"], "Unlocked a.bin.");
    EXPECT_EQ(lock_paths(*unlocked), std::vector<std::string>{"b.bin"});
    std::vector<std::string> tools;
    // A record with a message belongs to a call that worked. The filter leaves out the lock
    // without a path and the refused unlock of b.bin, so three names remain.
    for (const auto& entry : host.activity)
        if (entry.contains("message")) tools.push_back(entry["tool"]);
    EXPECT_EQ(tools, (std::vector<std::string>{"lock_file", "list_locks", "unlock_file"}));
}

}  // namespace
}  // namespace morvik::agent_tools
