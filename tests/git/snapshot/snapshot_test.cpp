/*
 * Checks the content and the written form of a repository snapshot: head, branches, remote
 * branches, tags, remotes, rows and worktrees. Each test shapes a repository with git and reads it
 * through snapshot_of, which passes no remote checks, so whatever depends on a check appears as
 * unchecked or null. Expected lists are compared whole, so their order is part of what is tested.
 * The last test pins the order of the JSON keys and the text of typical entries.
 */
#include "git/snapshot/snapshot.hpp"

#include <gtest/gtest.h>

#include "git/clone_fixture.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::Clone;
using test::TempDir;
using test::TempRepo;

// The null pointer stands for "no remote was ever checked". After a failure the caller goes on
// with a default snapshot, so index into its lists only after asserting their size.
RepoSnapshot snapshot_of(const std::string& path) {
    auto snapshot = snapshot_repository(path, nullptr);
    EXPECT_TRUE(snapshot.has_value()) << snapshot.error();
    return snapshot.value_or(RepoSnapshot{});
}

// Keeps the snapshot's own order and does not sort, so comparing the result also tests the order
// of the branches.
std::vector<std::string> branch_names(const RepoSnapshot& snapshot) {
    std::vector<std::string> names;
    for (const auto& b : snapshot.branches) names.push_back(b.name);
    return names;
}

TEST(SnapshotRepository, RefusesAnEmptyPathAndAFolderWithoutRepository) {
    EXPECT_EQ(snapshot_repository("", nullptr).error(), "path must not be empty");
    TempDir dir;
    auto answer = snapshot_repository(dir.path().string(), nullptr);
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().starts_with("could not open " + dir.path().string() + ": ")) << answer.error();
}

TEST(SnapshotRepository, AFreshRepositoryHasNoHeadAndNoLists) {
    auto repo = TempRepo::empty();
    auto snapshot = snapshot_of(repo.path_text());
    EXPECT_EQ(snapshot.path, repo.path_text());
    EXPECT_EQ(snapshot.current_branch, std::nullopt);
    EXPECT_EQ(snapshot.head, std::nullopt);
    // A HEAD naming a branch without commits is not detached, though it has neither a commit nor a
    // current branch to show.
    EXPECT_FALSE(snapshot.detached);
    EXPECT_TRUE(snapshot.branches.empty());
    EXPECT_TRUE(snapshot.remote_branches.empty());
    EXPECT_TRUE(snapshot.tags.empty());
    ASSERT_EQ(snapshot.worktrees.size(), 1u);
    // Empty means not counted, which differs from 0. The snapshot leaves the counting of changed
    // files out.
    EXPECT_EQ(snapshot.worktrees[0].changed_files, std::nullopt);
}

TEST(SnapshotRepository, ADetachedHeadHasItsCommitAndNoCurrentBranch) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"checkout", "-q", "--detach", "HEAD~1"});
    auto id = repo.git({"rev-parse", "HEAD"});
    // Drops the newline that git prints after the id.
    id.pop_back();
    auto snapshot = snapshot_of(repo.path_text());
    EXPECT_EQ(snapshot.current_branch, std::nullopt);
    EXPECT_EQ(snapshot.head, id);
    EXPECT_TRUE(snapshot.detached);
    // With HEAD on a commit no branch may claim it, not even main, from which it was detached.
    for (const auto& b : snapshot.branches) EXPECT_FALSE(b.is_head) << b.name;
}

TEST(SnapshotRepository, ListsBranchesAndTagsInByteOrder) {
    auto repo = TempRepo::with_commits(1);
    for (const char* name : {"b", "a-x", "a", "B", "b-y/z"}) repo.git({"branch", name});
    for (const char* name : {"v2", "v10", "v1"}) repo.git({"tag", name});
    auto snapshot = snapshot_of(repo.path_text());
    // Capitals come before small letters (B is 0x42, a is 0x61), and a name comes before longer
    // ones that begin with it, as a before a-x.
    EXPECT_EQ(branch_names(snapshot), (std::vector<std::string>{"B", "a", "a-x", "b", "b-y/z", "main"}));
    // The digits are compared as characters, not as numbers, so v10 comes before v2.
    EXPECT_EQ(snapshot.tags, (std::vector<std::string>{"v1", "v10", "v2"}));
    EXPECT_EQ(snapshot.current_branch, "main");
    EXPECT_EQ(snapshot.head, repo.git({"rev-parse", "HEAD"}).substr(0, 40));
}

TEST(SnapshotRepository, ACloneListsRealRemoteBranchesAndUpstreamDistances) {
    Clone clone(2);
    // The clone really has the symbolic origin/HEAD; otherwise its absence from remote_branches
    // below would prove nothing.
    ASSERT_EQ(clone.git({"symbolic-ref", "refs/remotes/origin/HEAD"}), "refs/remotes/origin/main\n");
    // origin/main keeps the commit dropped here, giving behind 1, and the two local commits give
    // ahead 2.
    clone.git({"reset", "-q", "--hard", "HEAD~1"});
    clone.commit("local1.txt");
    clone.commit("local2.txt");
    auto snapshot = snapshot_of(clone.path());
    EXPECT_EQ(snapshot.remote_branches, std::vector<std::string>{"origin/main"});
    ASSERT_EQ(snapshot.branches.size(), 1u);
    const auto& main = snapshot.branches[0];
    EXPECT_EQ(main.name, "main");
    EXPECT_TRUE(main.is_head);
    EXPECT_EQ(main.upstream, "origin/main");
    EXPECT_EQ(main.ahead, 2u);
    EXPECT_EQ(main.behind, 1u);
}

TEST(SnapshotRepository, ABranchWhoseRemoteBranchWasPrunedHasNoUpstream) {
    Clone clone;
    clone.publish_branch("gone-branch");
    // Gives the branch a commit of its own, yet ahead must read 0 below, as there is no upstream
    // left to measure against.
    clone.commit("more.txt");
    clone.prune_on_server("gone-branch");
    auto snapshot = snapshot_of(clone.path());
    ASSERT_EQ(branch_names(snapshot), (std::vector<std::string>{"gone-branch", "main"}));
    const auto& gone = snapshot.branches[0];
    EXPECT_EQ(gone.upstream, std::nullopt);
    EXPECT_EQ(gone.ahead, 0u);
    EXPECT_EQ(gone.behind, 0u);
}

TEST(SnapshotRepository, ABareRepositoryHasNoWorktreesButItsBranchesAndTags) {
    Clone clone;
    clone.remote_git({"tag", "v1", "main"});
    auto snapshot = snapshot_of(clone.remote().string());
    EXPECT_TRUE(snapshot.worktrees.empty());
    EXPECT_EQ(branch_names(snapshot), std::vector<std::string>{"main"});
    EXPECT_EQ(snapshot.tags, std::vector<std::string>{"v1"});
    EXPECT_EQ(snapshot.current_branch, "main");
}

TEST(SnapshotRepository, ANameThatIsNotUtf8IsMarked) {
    auto repo = TempRepo::with_commits(1);
    // The byte 0xe9 opens a three-byte sequence in UTF-8 and nothing follows it, so the name is
    // invalid. Git itself takes such names.
    repo.git({"update-ref", "refs/heads/caf\xe9", "HEAD"});
    repo.git({"update-ref", "refs/remotes/origin/caf\xe9", "HEAD"});
    auto snapshot = snapshot_of(repo.path_text());
    // The local branch keeps its place in the list under a fixed marker, while the remote one does
    // not appear among the remote branches.
    EXPECT_EQ(branch_names(snapshot), (std::vector<std::string>{"(invalid utf-8)", "main"}));
    EXPECT_TRUE(snapshot.remote_branches.empty());
}

TEST(SnapshotRepository, WritesItsKeysInOrder) {
    Clone clone;
    clone.git({"tag", "v1"});
    auto snapshot = snapshot_of(clone.path());
    auto value = json::encode(snapshot);
    std::vector<std::string> keys;
    for (const auto& m : value.members) keys.push_back(m.key);
    // Compares the complete key list, so a key that is added, dropped or moved fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "current_branch", "head", "detached", "branches",
                                              "remote_branches", "tags", "remotes", "rows", "tag_rows",
                                              "worktrees"}));
    auto text = json::write_json(snapshot, json::Layout::Compact);
    // The fragment includes the brackets of the list, so it also proves that main is the only
    // entry.
    EXPECT_NE(
        text.find(
            R"("branches":[{"name":"main","is_head":true,"upstream":"origin/main","ahead":0,"behind":0}])"),
        std::string::npos)
        << text;
    // checked_at is null because snapshot_of hands over no checks.
    EXPECT_NE(text.find(R"("remotes":[{"name":"origin","default_branch":"origin/main","checked_at":null}])"),
              std::string::npos)
        << text;
    // One row joins the local branch with a cell for each remote, here only origin. Neither side
    // has commits the other lacks, so all distances are 0.
    EXPECT_NE(
        text.find(
            R"({"name":"main","local":{"is_head":true,"upstream":"origin/main","upstream_state":"tracked",)"
            R"("ahead":0,"behind":0,"unpublished":null,"held_by":[],"worktree":null},"cells":[{"state":)"
            R"("tracked","ref_name":"origin/main","deleted_on_server":false,"ahead":0,"behind":0}],)"
            R"("contained_in":null,"base":null,"not_in_base":0})"),
        std::string::npos)
        << text;
    // The tag was never pushed, yet its state is unchecked and not missing, since without a check
    // nothing is known of the server's tags.
    EXPECT_NE(text.find(R"("tag_rows":[{"name":"v1","commit":")" + clone.rev("v1") +
                        R"(","cells":[{"state":"unchecked","server_commit":null}]}])"),
              std::string::npos)
        << text;
    // A worktree's head is cut to 7 digits, unlike the snapshot's own head, which has all 40. The
    // main worktree has no name.
    EXPECT_NE(text.find(R"("worktrees":[{"name":null,"path":")" + clone.path() +
                        R"(","is_main":true,"is_current":true,"branch":"main","head":")" +
                        clone.rev("HEAD").substr(0, 7) +
                        R"(","changed_files":null,"locked":false,"missing":false}])"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace morvik::git
