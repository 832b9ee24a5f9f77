// Links in the work tree through the headless host: a tracked file and a tracked folder replaced
// by links into an "outside" folder beside the repository, then discard, hard reset, stash with
// untracked files and a cancelled merge. The outside folder keeps its bytes, the work tree ends as
// git's does on a copy, and every kept reference puts the links back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/folder_listing.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The repository (ours or git's copy) and the outside folder beside it.
struct Side {
    TempRepo repo = TempRepo::empty();
    fs::path outside = repo.path().parent_path() / "outside";

    Side() {
        repo.write("a.txt", "head a\n");
        repo.write("dir/f.txt", "head f\n");
        repo.write("file1.txt", "base\n");
        repo.commit_all("one");
        repo.git({"switch", "-q", "-c", "other"});
        repo.write("file1.txt", "other\n");
        repo.commit_all("other");
        repo.git({"switch", "-q", "main"});
        write_file(outside / "a.txt", "outside a\n");
        write_file(outside / "dir/f.txt", "outside f\n");
    }
    void link(const std::string& relative, const std::string& target) const {
        fs::remove_all(repo.path() / relative);
        fs::create_symlink(target, repo.path() / relative);
    }
    void link_file_and_folder() const {
        link("a.txt", "../outside/a.txt");
        link("dir", "../outside/dir");
    }
};

class WorkTreeLinksThroughTheHost : public ::testing::Test {
protected:
    WorkTreeLinksThroughTheHost() : host(dir / "data", dir / "host.log") {}

    HostReply call(const std::string& command, Json record) {
        record["path"] = ours.repo.path_text();
        return host.invoke(command, record.dump());
    }
    Json invoke(const std::string& command, Json record) {
        auto reply = call(command, std::move(record));
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return Json::parse(reply.body);
    }
    // The newest kept reference of the kind ("work", "stash").
    std::string newest_kept(const std::string& kind) {
        for (const auto& kept : invoke("list_kept", Json::object()))
            if (kept["kind"] == kind) return kept["refname"];
        return "";
    }
    void expect_same_as_git() {
        EXPECT_EQ(folder_listing(ours.outside), outside_before);
        EXPECT_EQ(folder_listing(copy.outside), outside_before);
        EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
        EXPECT_EQ(ours.repo.git({"status", "--porcelain"}), copy.repo.git({"status", "--porcelain"}));
    }
    // The newest kept work put back: the links are links again, as before the operation.
    void expect_kept_work_restores(const std::map<std::string, std::string>& work_before) {
        const std::string kept = newest_kept("work");
        ASSERT_FALSE(kept.empty());
        invoke("restore_kept", {{"refname", kept}});
        EXPECT_EQ(folder_listing(ours.repo.path()), work_before);
        EXPECT_EQ(folder_listing(ours.outside), outside_before);
    }

    TempDir dir;
    Side ours, copy;
    std::map<std::string, std::string> outside_before = folder_listing(ours.outside);
    RunningHost host;
};

TEST_F(WorkTreeLinksThroughTheHost, DiscardResetStashAndCancelledMergeNeverReachThroughALink) {
    ASSERT_TRUE(host.is_serving()) << host.log();
    for (const Side* side : {&ours, &copy}) side->link_file_and_folder();
    const auto linked = folder_listing(ours.repo.path());

    SCOPED_TRACE("discard");
    invoke("discard_changes", {{"paths", nullptr}});
    copy.repo.git({"restore", "--source=HEAD", "--staged", "--worktree", "--", "a.txt", "dir/f.txt"});
    copy.repo.git({"clean", "-f", "-q", "--", "dir"});
    expect_same_as_git();
    expect_kept_work_restores(linked);

    SCOPED_TRACE("hard reset");
    const std::string head = ours.repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    invoke("reset", {{"id", head}, {"mode", "hard"}});
    copy.repo.git({"reset", "-q", "--hard", head});
    expect_same_as_git();
    expect_kept_work_restores(linked);
    copy.link_file_and_folder();

    SCOPED_TRACE("stash with untracked files");
    ours.repo.write("new.txt", "new\n");
    copy.repo.write("new.txt", "new\n");
    const Json stash{{"message", ""}, {"includeUntracked", true}, {"authorName", ""}, {"authorEmail", ""}};
    // A tracked file beyond the folder's link: git refuses to stash, and so do we, changing nothing.
    auto refused = call("stash_save", stash);
    EXPECT_EQ(refused.body, R"("'dir/f.txt' is beyond a symbolic link; nothing was stashed")");
    EXPECT_ANY_THROW(copy.repo.git({"stash", "push", "-q", "-u"}));
    expect_same_as_git();
    // With the folder back, the file's link is stashed as a link and HEAD's file takes its place.
    invoke("discard_changes", {{"paths", {"dir", "dir/f.txt"}}});
    copy.repo.git({"restore", "--source=HEAD", "--staged", "--worktree", "--", "dir/f.txt"});
    const auto before_stash = folder_listing(ours.repo.path());
    invoke("stash_save", stash);
    copy.repo.git({"stash", "push", "-q", "-u"});
    expect_same_as_git();
    EXPECT_EQ(ours.repo.git({"stash", "show", "--raw", "--include-untracked", "stash@{0}"}),
              copy.repo.git({"stash", "show", "--raw", "--include-untracked", "stash@{0}"}));
    // Dropped, the stash is kept; put back and popped, the link is there again.
    invoke("stash_drop", {{"index", 0}});
    const std::string kept_stash = newest_kept("stash");
    ASSERT_FALSE(kept_stash.empty());
    invoke("restore_kept", {{"refname", kept_stash}});
    invoke("stash_apply", {{"index", 0}, {"pop", true}});
    copy.repo.git({"stash", "pop", "-q"});
    EXPECT_EQ(folder_listing(ours.repo.path()), before_stash);
    expect_same_as_git();

    SCOPED_TRACE("cancelled merge");
    for (const Side* side : {&ours, &copy}) {
        side->repo.git({"clean", "-f", "-q"});
        side->repo.git({"reset", "-q", "--hard"});
        side->repo.write("file1.txt", "main\n");
        side->repo.commit_all("main");
    }
    invoke("merge_into", {{"target", nullptr},
                          {"source", "other"},
                          {"authorName", "Ada"},
                          {"authorEmail", "ada@example.com"},
                          {"startConflicts", true}});
    EXPECT_ANY_THROW(copy.repo.git({"merge", "-q", "other"}));
    for (const Side* side : {&ours, &copy}) side->link("file1.txt", "../outside/a.txt");
    invoke("abort_merge", Json::object());
    copy.repo.git({"merge", "--abort"});
    expect_same_as_git();
    EXPECT_EQ(read_file(ours.repo.path() / "file1.txt"), "main\n");
}

}  // namespace
}  // namespace morvik::test
