// The working-tree reading commands through the headless host: each answers its record with its
// keys in order, on a repository that has every kind of thing to show.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

// Relies on Json being ordered_json, which keeps keys as they were parsed; the plain json type
// would sort them and hide a change of order in the reply.
Keys keys_of(const Json& object) {
    Keys keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// main with a conflicted merge of feature in progress, a staged and an unstaged change, a
// stash, a kept reference and a merged branch.
TempRepo busy_repository() {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "stashed\n");
    // Stashing comes first because it also cleans the work tree for the branch switches that
    // follow.
    repo.git({"stash", "-q", "-u"});
    repo.git({"update-ref", "refs/morvik/backup/main/1700000000000", "HEAD"});
    // Created before main gets its next commit, so "old" stays an ancestor of main with nothing of
    // its own and can be offered for cleanup.
    repo.git({"branch", "old"});
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("shared.txt", "feature\n");
    repo.commit_all("on feature");
    repo.git({"checkout", "-q", "main"});
    // Both branches add shared.txt with different content and no common ancestor version, so the
    // merge below has to conflict in that file.
    repo.write("shared.txt", "main\n");
    repo.commit_all("on main");
    // git exits with a failure on a conflict and the helper throws, but the merge stays in
    // progress, which is the state wanted here.
    EXPECT_THROW(repo.git({"merge", "-q", "feature"}), std::exception);
    // The staged change is made after the merge has started, since git would not begin this merge
    // with other changes already in the index.
    repo.write("staged.txt", "staged\n");
    repo.git({"add", "staged.txt"});
    repo.write("file1.txt", "unstaged\n");
    return repo;
}

TEST(WorkingTreeThroughTheHost, EveryRowAnswersWithItsKeysInOrder) {
    TempDir dir;
    auto repo = busy_repository();
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    // Adds the repository's path to a copy of the record and expects success; the refused call
    // further down goes to the host directly because it has no such success to expect.
    auto answer = [&](const std::string& command, Json record) {
        record["path"] = repo.path_text();
        auto reply = host.invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return Json::parse(reply.body);
    };

    auto changes = answer("working_changes", Json::object());
    EXPECT_EQ(keys_of(changes), (Keys{"staged", "unstaged", "conflicted", "merge"}));
    EXPECT_EQ(keys_of(changes["unstaged"][0]),
              (Keys{"path", "old_path", "status", "additions", "deletions", "submodule"}));
    // Only the file that both sides changed is listed here; staged.txt, although in the index too,
    // is no conflict.
    EXPECT_EQ(changes["conflicted"].dump(), R"(["shared.txt"])");
    EXPECT_EQ(keys_of(changes["merge"]), (Keys{"source", "source_id", "target", "message"}));
    EXPECT_EQ(changes["merge"]["source"], "feature");

    auto rows = answer("working_file_diff", {{"filePath", "staged.txt"}, {"staged", true}});
    EXPECT_EQ(rows.dump(), R"([{"kind":"hunk","text":"@@ -0,0 +1 @@"},{"kind":"add","text":"staged"}])");

    auto stashes = answer("list_stashes", Json::object());
    EXPECT_EQ(keys_of(stashes[0]),
              (Keys{"index", "id", "message", "branch", "time", "untracked", "untracked_commit"}));
    EXPECT_EQ(stashes[0]["untracked"], true);
    auto kept = answer("list_kept", Json::object());
    EXPECT_EQ(keys_of(kept[0]), (Keys{"refname", "kind", "branch", "time", "id", "summary"}));

    auto plan = answer("cleanup_plan", Json::object());
    EXPECT_EQ(keys_of(plan), (Keys{"candidates", "kept"}));
    EXPECT_EQ(keys_of(plan["candidates"][0]), (Keys{"name", "unique", "reason"}));
    EXPECT_EQ(keys_of(plan["kept"][0]), (Keys{"name", "reason"}));

    // The id is cut to 40 characters to drop the newline that git prints after it. HEAD~1 is the
    // commit before "on main", so the reset would leave that commit behind.
    auto reset = answer("reset_preview", {{"id", repo.git({"rev-parse", "HEAD~1"}).substr(0, 40)}});
    EXPECT_EQ(keys_of(reset), (Keys{"branch", "leaving", "unique", "changed_files"}));
    // a merge in progress stops the merge preview as it stops the merge
    auto refused = host.invoke("merge_preview", Json{{"path", repo.path_text()}, {"source", "old"}}.dump());
    // Parsing and dumping again gives one spelling of the text, however the reply escaped the
    // ellipsis.
    EXPECT_EQ(Json::parse(refused.body).dump(), R"("another operation (merge, rebase, …) is in progress")");
    // From here no operation is in progress, so the preview can run; it finds the same clash in
    // shared.txt without a merge being started.
    repo.git({"merge", "--abort"});
    auto preview = answer("merge_preview", {{"target", nullptr}, {"source", "feature"}});
    EXPECT_EQ(keys_of(preview), (Keys{"kind", "commits", "files"}));
    EXPECT_EQ(preview["kind"], "conflicts");
}

}  // namespace
}  // namespace morvik::test
