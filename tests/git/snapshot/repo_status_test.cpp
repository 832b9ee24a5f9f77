/*
 * Checks what repo_status answers for repositories built on disk: changed files, unpushed
 * branches, distance to the upstream, last activity and worktrees. A test makes a TempRepo or a
 * Clone, brings it into shape with real git commands and then reads it through status_of; tests of
 * refused paths call repo_status directly. Where a count depends on git's own rules,
 * porcelain_lines asks git for the number to expect. Commits made by the fixture share one
 * committer time, which is why 1704164645 recurs as the last activity.
 */
#include "git/snapshot/repo_status.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "git/clone_fixture.hpp"
#include "git/empty_file_fixtures.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::Clone;
using test::TempDir;
using test::TempRepo;

// A failed answer is recorded without stopping the caller, which goes on with a default
// RepoStatus. Its own expectations may then fail too, so the first message is the one to read.
RepoStatus status_of(const std::string& path) {
    auto status = repo_status(path);
    EXPECT_TRUE(status.has_value()) << status.error();
    return status.value_or(RepoStatus{});
}

// Without --untracked-files=all git folds a folder of untracked files into one line, so
// new/one.txt and new/two.txt would count as one. Empty output gives 0, and a closing newline adds
// no extra line.
std::uint64_t porcelain_lines(const std::filesystem::path& repo) {
    std::istringstream out(test::run_git(repo, {"status", "--porcelain", "--untracked-files=all"}));
    std::uint64_t lines = 0;
    for (std::string line; std::getline(out, line);) ++lines;
    return lines;
}

// The fixture's commits all have one committer time; this one is later, with a zone of its own.
std::string commit_at(const TempRepo& repo, long long time) {
    // rev-parse ends its output with a newline; the first 40 characters are the bare SHA-1 id that
    // the commit text needs.
    auto tree = repo.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    // The text lies inside .git, where it cannot show up as an untracked file. It has no parent
    // line, so the commit is a root of its own.
    test::write_file(repo.path() / ".git" / "late-commit",
                     "tree " + tree + "\nauthor A <a@example.com> " + std::to_string(time) +
                         " +0200\ncommitter A <a@example.com> " + std::to_string(time) + " +0200\n\nlate\n");
    // Writing the object creates no reference, so the commit counts for nothing until the caller
    // points a tag or branch at it.
    return repo.git({"hash-object", "-t", "commit", "-w", ".git/late-commit"}).substr(0, 40);
}

TEST(RepoStatus, RefusesAnEmptyPathAndAFolderWithoutRepository) {
    EXPECT_EQ(repo_status("").error(), "path must not be empty");
    TempDir dir;
    auto answer = repo_status(dir.path().string());
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().starts_with("could not open " + dir.path().string() + ": ")) << answer.error();
}

TEST(RepoStatus, ARepositoryWithoutCommitsCountsItsUntrackedFiles) {
    auto repo = TempRepo::empty();
    repo.write("a.txt", "a\n");
    auto status = status_of(repo.path_text());
    // HEAD names a branch that has no commit yet, and the status reports that as no current
    // branch.
    EXPECT_EQ(status.current_branch, std::nullopt);
    EXPECT_EQ(status.last_activity, std::nullopt);
    EXPECT_EQ(status.unpushed_branches, 0u);
    EXPECT_EQ(status.changed_files, 1u);
}

TEST(RepoStatus, CountsChangedFilesAsGitStatusDoes) {
    auto repo = TempRepo::with_commits(3);
    repo.write(".gitignore", "*.log\n");
    repo.write("new/one.txt", "1\n");
    repo.write("new/two.txt", "2\n");
    repo.write("new/deeper/three.txt", "3\n");
    // Matches *.log in the .gitignore written above, so it must not raise the count.
    repo.write("build.log", "ignored\n");
    // file1.txt ends up differing both between HEAD and the index and between the index and the
    // work folder. Git prints one line for it, so it must count once.
    repo.write("file1.txt", "staged\n");
    repo.git({"add", "file1.txt"});
    repo.write("file1.txt", "staged, then changed again\n");
    repo.write("file2.txt", "changed\n");
    std::filesystem::remove(repo.path() / "file3.txt");
    auto status = status_of(repo.path_text());
    EXPECT_EQ(status.changed_files, porcelain_lines(repo.path()));
    EXPECT_EQ(status.changed_files, 7u);  // .gitignore, three new files, file1, file2, file3
    ASSERT_EQ(status.worktrees.size(), 1u);
    EXPECT_EQ(status.worktrees[0].changed_files, 7u);
}

TEST(RepoStatus, TheCurrentBranchAgainstItsUpstream) {
    Clone clone(2);
    // Dropping the newest commit, which origin/main still has, gives behind 1; the two commits
    // made next give ahead 2.
    clone.git({"reset", "-q", "--hard", "HEAD~1"});
    clone.commit("l1.txt");
    clone.commit("l2.txt");
    auto status = status_of(clone.path());
    EXPECT_EQ(status.current_branch, "main");
    EXPECT_EQ(status.upstream, "origin/main");
    EXPECT_EQ(status.ahead, 2u);
    EXPECT_EQ(status.behind, 1u);
    EXPECT_EQ(status.unpushed_branches, 1u);
    EXPECT_EQ(status.last_activity, 1704164645);
}

TEST(RepoStatus, ABranchOnlyCountsAsUnpushedOnceItHasWorkNoRemoteHas) {
    Clone clone;
    clone.git({"branch", "fresh"});
    EXPECT_EQ(status_of(clone.path()).unpushed_branches, 0u);  // at origin/main's commit
    clone.git({"checkout", "-q", "fresh"});
    clone.commit("f.txt");
    EXPECT_EQ(status_of(clone.path()).unpushed_branches, 1u);
    // The commit reaches the server under another branch name, so a count that went by equal names
    // would still say 1.
    clone.git({"push", "-q", "origin", "fresh:elsewhere"});
    clone.git({"fetch", "-q", "origin"});
    EXPECT_EQ(status_of(clone.path()).unpushed_branches, 0u);  // a remote commit holds it now
}

TEST(RepoStatus, ABranchWhoseUpstreamWasPrunedCountsByTheRemoteCommits) {
    Clone clone;
    // publish_branch leaves topic checked out, so the status and the later commit concern topic
    // and not main.
    clone.publish_branch("topic");
    clone.prune_on_server("topic");
    auto status = status_of(clone.path());
    EXPECT_EQ(status.upstream, std::nullopt);
    EXPECT_EQ(status.unpushed_branches, 0u);  // origin/main holds its commit
    clone.commit("t.txt");
    EXPECT_EQ(status_of(clone.path()).unpushed_branches, 1u);
}

TEST(RepoStatus, ADetachedHeadHasNoBranchAndNoDistance) {
    Clone clone(2);
    clone.git({"checkout", "-q", "--detach", "HEAD~1"});
    auto status = status_of(clone.path());
    EXPECT_EQ(status.current_branch, std::nullopt);
    EXPECT_EQ(status.upstream, std::nullopt);
    // The distances are plain numbers, so without an upstream they read 0 rather than empty.
    EXPECT_EQ(status.ahead, 0u);
    EXPECT_EQ(status.behind, 0u);
}

TEST(RepoStatus, ABareRepositoryHasNoChangesAndNoWorktrees) {
    Clone clone;
    auto status = status_of(clone.remote().string());
    EXPECT_EQ(status.changed_files, 0u);
    EXPECT_TRUE(status.worktrees.empty());
    EXPECT_EQ(status.current_branch, "main");
}

TEST(RepoStatus, LastActivityIsTheNewestCommitAReferenceLeadsTo) {
    auto repo = TempRepo::with_commits(1);
    // A lightweight tag can name a tree directly, and a tree has no commit time to compare.
    repo.git({"tag", "tree-tag", "HEAD^{tree}"});
    EXPECT_EQ(status_of(repo.path_text()).last_activity,
              1704164645);  // the tree tag neither fails nor counts
    // No branch leads to this commit, only the tag object. Its time is written as 1800000000
    // +0200, and the answer must be that number itself, not one shifted by 7200 seconds.
    repo.git({"tag", "-a", "-m", "late", "late", commit_at(repo, 1800000000)});
    EXPECT_EQ(status_of(repo.path_text()).last_activity,
              1800000000);  // through the annotated tag, zone ignored
}

TEST(RepoStatus, ListsWorktreesWithTheirCounts) {
    auto repo = TempRepo::with_commits(1);
    // The linked worktree goes in a folder of its own, since inside the repository it would appear
    // among the main worktree's untracked files.
    TempDir dir;
    auto linked = dir / "linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});
    test::write_file(linked / "x.txt", "x\n");
    test::write_file(linked / "y.txt", "y\n");
    auto status = status_of(repo.path_text());
    ASSERT_EQ(status.worktrees.size(), 2u);
    EXPECT_EQ(status.worktrees[0].changed_files, 0u);
    EXPECT_EQ(status.worktrees[1].changed_files, 2u);
    EXPECT_EQ(status.worktrees[1].branch, "side");
}

// The worktree row of the folder asked about counts its changes once, also when a symbolic link
// names the folder.
TEST(RepoStatus, AFolderNamedThroughALinkIsTheCurrentWorktree) {
    auto repo = TempRepo::with_commits(2);
    repo.write("new.txt", "new\n");
    repo.write("a/b.txt", "b\n");
    TempDir links;
    std::filesystem::create_directory_symlink(repo.path(), links / "repo");
    auto status = status_of((links / "repo").string());
    ASSERT_EQ(status.worktrees.size(), 1u);
    EXPECT_TRUE(status.worktrees[0].is_current);
    // The row carries the folder's real path, not the link it was asked through.
    EXPECT_EQ(status.worktrees[0].path, repo.path_text());
    EXPECT_EQ(status.changed_files, porcelain_lines(repo.path()));
    // Both counts are 2, for new.txt and a/b.txt.
    EXPECT_EQ(status.worktrees[0].changed_files, status.changed_files);
}

TEST(RepoStatus, WritesItsKeysInOrder) {
    auto repo = TempRepo::with_commits(1);
    // No remote exists to hold main's commit, hence the 1 for unpushed_branches. The match stops
    // within the first worktree row, before values that differ from run to run.
    auto text = json::write_json(status_of(repo.path_text()), json::Layout::Compact);
    EXPECT_TRUE(
        text.starts_with(R"({"current_branch":"main","upstream":null,"changed_files":0,"ahead":0,)"
                         R"("behind":0,"unpushed_branches":1,"submodules_out":0,"last_activity":1704164645,)"
                         R"("worktrees":[{"name":null,)"))
        << text;
}

TEST(RepoStatus, CountsAnEmptyWorkFileUnderAnyFilter) {
    for (const auto& c : test::empty_file_cases()) {
        SCOPED_TRACE(c.name());
        auto repo = test::repo_with_empty_file(c);
        EXPECT_EQ(status_of(repo.path_text()).changed_files, porcelain_lines(repo.path()));
        // Pins the expected number itself: were both sides blind to the empty file, they would
        // agree at 0.
        EXPECT_EQ(porcelain_lines(repo.path()), 1u);
    }
}

}  // namespace
}  // namespace morvik::git
