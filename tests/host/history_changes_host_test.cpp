// Changing history through the headless host: stash the work, merge a branch, pick and revert a
// commit, reset hard and pop the stash back, then drop several stashes; git agrees after each.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// Drives a series of history-changing commands through a running host and checks each reply, and
// after most steps the repository too, with plain git. The fixture owns a temporary folder, a
// repository and a host; the test prepares branches and files with git, then sends commands
// through invoke, which adds the repository path. Later steps build on earlier ones: the first
// stash is popped only after the merge, pick, revert and reset, so their order matters.
class HistoryChangesThroughTheHost : public ::testing::Test {
protected:
    HistoryChangesThroughTheHost() : repo(TempRepo::with_commits(2)), host(dir / "data", dir / "host.log") {}

    std::string invoke(const std::string& command, Json record) {
        record["path"] = repo.path_text();
        auto reply = host.invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        // A reply without a "message" key comes back as its whole body, so a failed comparison
        // shows what the host really said.
        return Json::parse(reply.body).value("message", reply.body);
    }
    std::string rev(const std::string& revision) const {
        // The cut at 40 characters keeps the full hexadecimal id and drops the newline git prints
        // after it.
        return repo.git({"rev-parse", revision}).substr(0, 40);
    }

    const Json identity{{"authorName", "Ada"}, {"authorEmail", "ada@example.com"}};
    // dir must stay ahead of host, whose constructor takes paths inside it; destruction runs in
    // reverse, so the host goes before the folder.
    TempDir dir;
    TempRepo repo;
    RunningHost host;
};

TEST_F(HistoryChangesThroughTheHost, StashMergePickRevertResetPopAndDrop) {
    ASSERT_TRUE(host.is_serving()) << host.log();
    // Starting from main~1 makes side and main diverge, so the merge needs a commit of its own.
    repo.git({"switch", "-q", "-c", "side", "main~1"});
    repo.write("side.txt", "side\n");
    repo.commit_all("side");
    repo.git({"switch", "-q", "main"});
    repo.write("file1.txt", "work\n");
    repo.write("new.txt", "new\n");

    Json save{{"message", "Before merging side"}, {"includeUntracked", true}};
    save.update(identity);
    EXPECT_EQ(invoke("stash_save", save), "Stashed 2 files as stash@{0}: Before merging side.");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");

    Json merge{{"source", "side"}};
    merge.update(identity);
    const std::string merged_message = invoke("merge_into", merge);
    // The reply is stored first because rev("main") must run after the merge, and argument
    // evaluation order is unspecified.
    EXPECT_EQ(merged_message, "Merged side into main as " + rev("main").substr(0, 7) + ".");
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Merge side into main\n");

    repo.git({"switch", "-q", "-c", "topic", "main~1"});
    repo.write("topic.txt", "topic\n");
    const std::string topic = repo.commit_all("topic");
    repo.git({"switch", "-q", "main"});
    Json pick{{"id", topic}};
    pick.update(identity);
    EXPECT_TRUE(invoke("cherry_pick", pick)
                    .starts_with("Cherry-picked " + topic.substr(0, 7) + " \"topic\" onto main"));
    Json revert{{"id", rev("main")}};
    revert.update(identity);
    EXPECT_TRUE(invoke("revert_commit", revert).starts_with("Reverted "));
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Revert \"topic\"\n");

    // main is now the revert, main~1 the pick and main~2 the merge.
    const std::string merged = rev("main~2");
    EXPECT_EQ(invoke("reset", {{"id", merged}, {"mode", "hard"}}),
              "Reset main to " + merged.substr(0, 7) + " (hard).");
    EXPECT_EQ(invoke("stash_apply", {{"index", 0}, {"pop", true}}),
              "Popped stash@{0} (Before merging side): its changes are back, and it is gone.");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M file1.txt\n?? new.txt\n");

    for (const auto* text : {"one", "two"}) {
        repo.write("file1.txt", std::string{text} + "\n");
        Json again{{"message", text}, {"includeUntracked", false}};
        again.update(identity);
        invoke("stash_save", again);
    }
    // "two" is stash@{0} and "one" stash@{1}; dropping 1 first leaves index 0 unchanged.
    EXPECT_EQ(invoke("stash_drop_many", {{"indices", {1, 0}}}),
              "Dropped 2 stashes. Each is kept 30 days under Kept.");
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    // rstrip=1 removes each ref's varying last part, and a limit of three would expose an extra
    // ref.
    EXPECT_EQ(repo.git({"for-each-ref", "--count=3", "--format=%(refname:rstrip=1)", "refs/morvik/stash"}),
              "refs/morvik/stash\nrefs/morvik/stash\n");
}

}  // namespace
}  // namespace morvik::test
