// Submodules and worktrees through the headless host: the table, a submodule's commits, a
// checkout that brings a submodule along, and a worktree added and removed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "submodules/submodule_fixture.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// Walks one repository through the submodule commands and then the worktree commands, so each step
// starts from what the earlier ones left.
TEST(SubmodulesAndWorktreesThroughTheHost, TheMainPaths) {
    TempDir dir;
    auto sub = TempRepo::with_commits(2);
    auto repo = TempRepo::with_commits(1);
    submodules::test::sub_git(repo, {"submodule", "add", "-q", sub.path_text(), "lib"});
    repo.git({"commit", "-q", "-m", "lib"});
    // The branch "old" keeps lib recorded at the submodule's second commit, while the next commit
    // moves main's record to the first, so checking out "old" later has to move lib forward.
    repo.git({"branch", "old"});
    repo.git({"-C", "lib", "checkout", "-q", "HEAD~1"});
    repo.git({"commit", "-q", "-am", "lib back"});
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    // Takes the record by value to add the repository's path, and hands back the parsed body for
    // the caller to check.
    auto answer = [&](const std::string& command, Json record) {
        record["path"] = repo.path_text();
        auto reply = host.invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return Json::parse(reply.body);
    };

    EXPECT_EQ(answer("list_submodules", Json::object())[0]["state"], "in_sync");
    EXPECT_EQ(answer("submodule_commits", Json{{"subPath", "lib"}, {"limit", 1}}).size(), 1u);
    auto checkout = answer("checkout", Json{{"target", {{"kind", "branch"}, {"name", "old"}}}});
    // Only the start of the note is compared, because a commit id follows and it differs from run
    // to run.
    EXPECT_TRUE(checkout["note"].get<std::string>().starts_with("Submodules followed 1 submodule: lib (to "))
        << checkout.dump();
    // git puts "+" before a submodule whose checked-out commit is not the recorded one, so finding
    // none means lib really moved.
    EXPECT_EQ(repo.git({"submodule", "status"}).find('+'), std::string::npos);
    EXPECT_EQ(answer("repo_status", Json::object())["submodules_out"], 0);

    repo.git({"branch", "feature/login"});
    auto added = answer(
        "add_worktree",
        Json{{"request", {{"branch", "feature/login"}, {"ignore_in_main", true}, {"copy", Json::array()}}}});
    // The slash of the branch name becomes a hyphen in the folder name, so feature/login lands in
    // feature-login, and the removal below asks for it by that folder name.
    EXPECT_EQ(added["message"], repo.path_text() + "/.worktrees/feature-login");
    auto removed = answer("remove_worktree", Json{{"name", "feature-login"}, {"force", false}});
    EXPECT_EQ(removed["commands"], Json::array({"git worktree remove .worktrees/feature-login"}));
}

}  // namespace
}  // namespace morvik::test
