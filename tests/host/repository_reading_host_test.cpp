// The repository reading commands through the headless host: the stored remote checks loaded at
// start-up reach the snapshot, and both replies keep their keys in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The ordered type walks keys in the order they were parsed. The default nlohmann type would sort
// them, and a reply with its keys out of order would go unnoticed.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(RepositoryReadingThroughTheHost, OpenRepositoryAndRepoStatusAnswerTheirRecords) {
    TempDir dir;
    auto data = dir / "data";
    auto remote = TempRepo::bare();
    auto repo = TempRepo::with_commits(1);
    repo.git({"remote", "add", "origin", remote.path_text()});
    // The push with -u records origin/main as the upstream that repo_status reports below. The tag
    // is made afterwards and never pushed, so the bare remote does not have it.
    repo.git({"push", "-q", "-u", "origin", "main"});
    repo.git({"tag", "v1"});
    // rev-parse ends its output with a line feed; the first 40 characters are the hash alone.
    auto head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    fs::create_directories(data);
    // Lists of name and value pairs become JSON objects: repos holds the repository's path, that
    // holds origin, and origin's tags map v1 to the head commit. The file has to be in place
    // before the host starts, because it is loaded at start-up.
    Json checks = {
        {"repos",
         {{repo.path_text(),
           {{"origin",
             {{"checked_at", 1700000000}, {"missing", Json::object()}, {"tags", {{"v1", head}}}}}}}}}};
    write_file(data / "remote-checks.json", checks.dump(2));
    RunningHost host{data, dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    const std::string record = Json{{"path", repo.path_text()}}.dump();

    auto opened = host.invoke("open_repository", record);
    ASSERT_EQ(opened.status, "200") << opened.body;
    auto snapshot = Json::parse(opened.body);
    EXPECT_EQ(keys_of(snapshot), (std::vector<std::string>{"path", "current_branch", "head", "detached",
                                                           "branches", "remote_branches", "tags", "remotes",
                                                           "rows", "tag_rows", "worktrees"}));
    // The time comes back exactly as stored, which shows that the snapshot took it from the file.
    EXPECT_EQ(snapshot["remotes"].dump(),
              R"([{"name":"origin","default_branch":"origin/main","checked_at":1700000000}])");
    // The stored check puts v1 on the same commit as the local tag, hence "same" with no differing
    // server commit. The real remote lacks the tag, so this answer can only come from the stored
    // record.
    EXPECT_EQ(snapshot["tag_rows"][0]["cells"].dump(), R"([{"state":"same","server_commit":null}])");
    // Main is the one local branch, so the first row describes it.
    EXPECT_EQ(keys_of(snapshot["rows"][0]),
              (std::vector<std::string>{"name", "local", "cells", "contained_in", "base", "not_in_base"}));
    EXPECT_EQ(keys_of(snapshot["rows"][0]["local"]),
              (std::vector<std::string>{"is_head", "upstream", "upstream_state", "ahead", "behind",
                                        "unpublished", "held_by", "worktree"}));
    EXPECT_EQ(keys_of(snapshot["worktrees"][0]),
              (std::vector<std::string>{"name", "path", "is_main", "is_current", "branch", "head",
                                        "changed_files", "locked", "missing"}));

    auto status = host.invoke("repo_status", record);
    ASSERT_EQ(status.status, "200") << status.body;
    auto summary = Json::parse(status.body);
    EXPECT_EQ(keys_of(summary), (std::vector<std::string>{"current_branch", "upstream", "changed_files",
                                                          "ahead", "behind", "unpushed_branches",
                                                          "submodules_out", "last_activity", "worktrees"}));
    // The upstream was set by the push in the setup, and nothing was edited after the commit, so
    // the worktree counts 0 changed files.
    EXPECT_EQ(summary["upstream"], "origin/main");
    EXPECT_EQ(summary["worktrees"][0]["changed_files"], 0);
}

// The file is valid JSON but lacks repos, so being parseable is not enough. The object closes at
// its second character, which is the column 2 in the message.
TEST(RepositoryReadingThroughTheHost, ACorruptRemoteChecksFileStopsTheStart) {
    TempDir dir;
    auto data = dir / "data";
    fs::create_directories(data);
    write_file(data / "remote-checks.json", "{}");
    RunningHost failing{data, dir / "host.log"};
    EXPECT_FALSE(failing.is_serving());
    // The log is searched only after the process has ended, when its message has been written in
    // full.
    ASSERT_TRUE(failing.wait_until_ended());
    EXPECT_NE(failing.log().find((data / "remote-checks.json").string() +
                                 " is corrupt: missing field `repos` at line 1 column 2"),
              std::string::npos)
        << failing.log();
}

}  // namespace
}  // namespace morvik::test
