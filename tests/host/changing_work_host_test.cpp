// Changing the work through the headless host: stage, commit, undo, discard, restore and drop in
// sequence, each answering its Outcome, with working_changes agreeing with git status after each.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// "staged|unstaged {status} {path}" lines of git's short status, sorted.
std::vector<std::string> git_status_lines(const TempRepo& repo) {
    // The index letters and the working tree letters share this table. Another letter, such as U
    // for a conflict, makes at() throw, so the test fails rather than passing over the line.
    const std::map<char, std::string> words{
        {'A', "added"}, {'D', "deleted"}, {'M', "modified"}, {'R', "renamed"}};
    std::vector<std::string> lines;
    // Without --untracked-files=all, git would give a new folder as one entry instead of naming
    // the files in it.
    std::istringstream out{repo.git({"status", "--porcelain", "--untracked-files=all"})};
    for (std::string line; std::getline(out, line);) {
        // Two status columns and a space come before the path: "M  file1.txt" gives "file1.txt".
        const std::string path = line.substr(3);
        // Handled before the columns are read, because '?' has no entry in the table.
        if (line.starts_with("??")) {
            lines.push_back("unstaged added " + path);
            continue;
        }
        // The first column is the index and the second the working tree, so one file can give two
        // lines: "MM a.txt" becomes "staged modified a.txt" and "unstaged modified a.txt".
        if (line[0] != ' ') lines.push_back("staged " + words.at(line[0]) + " " + path);
        if (line[1] != ' ') lines.push_back("unstaged " + words.at(line[1]) + " " + path);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Puts the host's reply into the same sorted line form as git_status_lines, so that the two
// vectors can be compared directly, whatever order each side lists its files in.
std::vector<std::string> working_changes_lines(const Json& changes) {
    std::vector<std::string> lines;
    for (const char* side : {"staged", "unstaged"})
        for (const auto& change : changes[side])
            lines.push_back(std::string{side} + " " + change["status"].get<std::string>() + " " +
                            change["path"].get<std::string>());
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ChangingWorkThroughTheHost : public ::testing::Test {
protected:
    ChangingWorkThroughTheHost() : repo(TempRepo::with_commits(1)), host(dir / "data", dir / "host.log") {}

    // For calls that should succeed: it adds the repository's path and expects status 200. A test
    // of a refusal has to use host.invoke itself.
    Json invoke(const std::string& command, Json record) {
        record["path"] = repo.path_text();
        auto reply = host.invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return Json::parse(reply.body);
    }
    void expect_working_changes_agree() {
        EXPECT_EQ(working_changes_lines(invoke("working_changes", Json::object())), git_status_lines(repo));
    }

    // Members are built in this order and destroyed in reverse: the host's data and log paths lie
    // in dir, so dir has to be there before the host and outlast it.
    TempDir dir;
    TempRepo repo;
    RunningHost host;
};

TEST_F(ChangingWorkThroughTheHost, StageCommitUndoDiscardRestoreAndDrop) {
    ASSERT_TRUE(host.is_serving()) << host.log();
    // One tracked file changed and one new file, so that each step covers both "modified" and
    // "added".
    repo.write("file1.txt", "changed\n");
    repo.write("new.txt", "new\n");
    expect_working_changes_agree();

    auto staged = invoke("stage_paths", {{"paths", {"file1.txt", "new.txt"}}});
    EXPECT_EQ(staged.dump(), R"({"message":"Staged 2 files.","commands":["git add -- file1.txt new.txt"]})");
    expect_working_changes_agree();

    auto committed = invoke("create_commit", {{"summary", "Add new"},
                                              {"description", ""},
                                              {"authorName", "Ada"},
                                              {"authorEmail", "ada@example.com"}});
    // git ends its output with a line break; the first 40 characters are the id alone.
    const std::string id = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    EXPECT_EQ(committed["message"], id);
    EXPECT_EQ(committed["commands"],
              Json::array({"git -c user.name=Ada -c user.email=ada@example.com commit -m 'Add new'"}));
    expect_working_changes_agree();

    auto undone = invoke("undo_commit", Json::object());
    // Read after the undo, when HEAD is already the parent of the cancelled commit.
    const std::string parent = repo.git({"rev-parse", "--short=7", "HEAD"}).substr(0, 7);
    EXPECT_EQ(undone["message"], "Cancelled " + id.substr(0, 7) + " \"Add new\": main is back at " + parent +
                                     ", and its changes are in your files, unstaged.");
    expect_working_changes_agree();

    // Null in place of a list discards the changes to all files, here the two written above.
    auto discarded = invoke("discard_changes", {{"paths", nullptr}});
    const auto kept = invoke("list_kept", Json::object());
    // Stops the test here if the list is empty, since its first entry is read next.
    ASSERT_EQ(kept.size(), 1u) << kept.dump();
    const std::string refname = kept[0]["refname"];
    EXPECT_EQ(kept[0]["kind"], "work");
    EXPECT_EQ(discarded["message"],
              "Discarded the changes to 2 files. The uncommitted work is kept as " + refname + ".");
    expect_working_changes_agree();

    // Takes the name under which the discard kept the work; the discard's message and the list
    // agree on it.
    auto restored = invoke("restore_kept", {{"refname", refname}});
    EXPECT_EQ(restored["message"],
              "Restored the uncommitted work kept as " + refname + ": 2 files back, unstaged.");
    expect_working_changes_agree();
    // Agreement with git alone would also hold if nothing had come back, so the expected lines are
    // spelled out.
    EXPECT_EQ(git_status_lines(repo),
              (std::vector<std::string>{"unstaged added new.txt", "unstaged modified file1.txt"}));

    auto dropped = invoke("drop_kept_many", {{"refnames", {refname}}});
    EXPECT_EQ(dropped["message"], "Deleted " + refname + ".");
    // Restoring does not remove the kept ref; after the drop no ref may be left under refs/morvik.
    EXPECT_EQ(repo.git({"for-each-ref", "refs/morvik"}), "");
}

TEST_F(ChangingWorkThroughTheHost, RefusalsComeBackAsErrorTexts) {
    ASSERT_TRUE(host.is_serving()) << host.log();
    // A branch rather than a kept ref, so the drop must be refused by the name it is given.
    Json record{{"path", repo.path_text()}, {"refname", "refs/heads/main"}};
    auto refused = host.invoke("drop_kept", record.dump());
    EXPECT_EQ(refused.status, "400");
    EXPECT_EQ(refused.body, R"("refs/heads/main isn't something Morvik kept")");
    // Nothing was written or staged in this test, so there is nothing to commit.
    auto nothing = host.invoke("create_commit", Json{{"path", repo.path_text()},
                                                     {"summary", "x"},
                                                     {"description", ""},
                                                     {"authorName", "Ada"},
                                                     {"authorEmail", "ada@example.com"}}
                                                    .dump());
    EXPECT_EQ(nothing.body, R"("nothing staged to commit")");
}

}  // namespace
}  // namespace morvik::test
