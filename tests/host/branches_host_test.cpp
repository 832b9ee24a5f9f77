// The practice repository and the branch, checkout, tag and ignore commands through the headless
// host, as the tour walks them: built into the library once however often it is built, then
// changed step by step with git agreeing after each step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

TEST(BranchesThroughTheHost, ThePracticeRepositoryIsBuiltIntoTheLibraryAndChangedStepByStep) {
    TempDir dir;
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    // EXPECT does not end the lambda, so after a refused call the error text is still parsed and
    // returned, and the checks that follow run on it.
    auto ok = [&](const std::string& command, const Json& record) {
        auto reply = host.invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return Json::parse(reply.body);
    };

    auto before = ok("practice_status", Json::object());
    EXPECT_EQ(before["exists"], false);
    EXPECT_TRUE(before["repo_id"].is_null());
    // The host names the path before anything is built there; the git calls below and the later
    // status check rely on it staying the same.
    const std::string work = before["path"];
    auto first = ok("build_practice_repository", Json::object());
    // Building again must answer the first repository's id and leave a single library entry.
    auto second = ok("build_practice_repository", Json::object());
    EXPECT_EQ(second["repo_id"], first["repo_id"]);
    EXPECT_EQ(second["library"]["repos"].size(), 1u);
    EXPECT_EQ(second["library"]["profiles"][0]["name"], "Practice");
    auto status = ok("practice_status", Json::object());
    // Comparing the dumps of ordered JSON checks the order of the keys as well as their values.
    EXPECT_EQ(status.dump(), Json({{"path", work}, {"exists", true}, {"repo_id", first["repo_id"]}}).dump());

    // The record is taken by value, so the path is added to a copy.
    auto path = [&](Json record) {
        record["path"] = work;
        return record;
    };
    // Sent twice: refused while README.md has local changes, accepted once they are gone.
    const Json soup_target = path({{"target", {{"kind", "remote"}, {"name", "origin/feature/soup"}}}});
    auto blocked = host.invoke("checkout", soup_target.dump());
    EXPECT_EQ(blocked.status, "400");
    EXPECT_EQ(blocked.body,
              Json("your local changes would be overwritten by the checkout: README.md — commit them first")
                  .dump());
    // A refused checkout must leave the current branch as it was.
    EXPECT_EQ(run_git(work, {"branch", "--show-current"}), "main\n");
    // Restores README.md alone; the untracked shopping-list.txt stays and is carried over to the
    // new branch, where the status below still lists it.
    run_git(work, {"restore", "README.md"});
    auto soup = ok("checkout", soup_target);
    EXPECT_EQ(soup["commands"].dump(), R"(["git switch -c feature/soup --track origin/feature/soup"])");
    EXPECT_EQ(run_git(work, {"status", "--porcelain=v1", "--branch"}),
              "## feature/soup...origin/feature/soup\n?? shopping-list.txt\n");
    // Made while feature/soup is checked out, so "try" is never the current branch and git lets it
    // be deleted later.
    EXPECT_EQ(ok("create_branch", path({{"name", "try"}, {"at", "main"}}))["message"], "try");
    EXPECT_EQ(ok("create_tag", path({{"name", "tried"},
                                     {"at", "try"},
                                     {"message", ""},
                                     {"taggerName", ""},
                                     {"taggerEmail", ""}}))["message"],
              "tried");
    EXPECT_EQ(ok("ignore_pattern", path({{"pattern", "shopping-list.txt"}, {"local", false}}))["message"],
              "Added shopping-list.txt to .gitignore.");
    // The ignored file has left the status, and the .gitignore just written shows up as untracked
    // in its place.
    EXPECT_EQ(run_git(work, {"status", "--porcelain=v1"}), "?? .gitignore\n");

    EXPECT_EQ(ok("delete_branch", path({{"branch", "try"}}))["commands"].dump(), R"(["git branch -D try"])");
    // The tag holds the commit itself, so it outlives the branch it was made from and needs its
    // own deletion.
    EXPECT_EQ(ok("delete_tag", path({{"tag", "tried"}}))["commands"].dump(), R"(["git tag -d tried"])");
}

}  // namespace
}  // namespace morvik::test
