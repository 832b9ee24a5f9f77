/*
 * Checks the numbers a reset preview gives before a branch moves: the commits it would leave, how
 * many of those no other branch or tag holds, and the changed files. Each test builds a
 * repository, asks for the preview and compares it with counts worked out by hand, some of them
 * also taken from git. The cases cover a branch with local changes, a detached HEAD, a history
 * longer than the counting limit, and the errors.
 */
#include "git/changes/reset_preview.hpp"

#include <gtest/gtest.h>

#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

std::uint64_t rev_count(const TempRepo& repo, const std::vector<std::string>& args) {
    std::vector<std::string> all{"rev-list", "--count"};
    all.insert(all.end(), args.begin(), args.end());
    return std::stoull(repo.git(all));
}

std::uint64_t git_status_entries(const TempRepo& repo) {
    // Listing every untracked file counts new/untracked.txt itself, not its folder, and without
    // renames a moved file is two lines.
    std::string out = repo.git({"status", "--porcelain", "--untracked-files=all", "--no-renames"});
    return static_cast<std::uint64_t>(std::count(out.begin(), out.end(), '\n'));
}

ResetPreview preview_of(const TempRepo& repo, const std::string& id) {
    auto preview = reset_preview(repo.path_text(), id);
    // An ASSERT can't be used in a function that returns a value, so a failure is recorded here
    // and an empty preview returned.
    EXPECT_TRUE(preview.has_value()) << preview.error();
    return preview.value_or(ResetPreview{});
}

TEST(ResetPreview, CountsWhatTheBranchWouldLeaveAsGitDoes) {
    auto repo = TempRepo::with_commits(5);
    std::string back3 = repo.git({"rev-parse", "HEAD~3"}).substr(0, 40);
    std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    repo.write("file1.txt", "changed\n");
    repo.write("new/untracked.txt", "new\n");
    repo.write(".gitignore", "*.log\n");
    repo.write("ignored.log", "ignored\n");
    repo.git({"add", "file1.txt"});
    std::uint64_t changed = git_status_entries(repo);
    EXPECT_EQ(changed, 3u);  // the staged file, the untracked ones; not the ignored file

    EXPECT_EQ(preview_of(repo, back3.substr(0, 7)), (ResetPreview{"main", 3, 3, changed}));
    EXPECT_EQ(rev_count(repo, {"HEAD", "^" + back3}), 3u);
    repo.git({"branch", "keep", "HEAD~1"});  // two of the three also on another branch
    // "keep" holds HEAD~1 and HEAD~2, so of the three commits only HEAD itself is left.
    EXPECT_EQ(rev_count(repo, {"HEAD", "^" + back3, "^keep"}), 1u);
    EXPECT_EQ(preview_of(repo, back3), (ResetPreview{"main", 3, 1, changed}));
    // The tag reaches all three, so none would be lost, though the branch still leaves three.
    repo.git({"tag", "v1", "HEAD"});
    EXPECT_EQ(preview_of(repo, back3), (ResetPreview{"main", 3, 0, changed}));
    EXPECT_EQ(preview_of(repo, head), (ResetPreview{"main", 0, 0, changed}));
}

TEST(ResetPreview, ForwardAndDetached) {
    auto repo = TempRepo::with_commits(3);
    std::string tip = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    repo.git({"checkout", "-q", "--detach", "HEAD~2"});
    EXPECT_EQ(preview_of(repo, tip), (ResetPreview{std::nullopt, 0, 0, 0}));  // forward leaves nothing
    repo.git({"commit", "-q", "--allow-empty", "-m", "detached"});
    std::string back = repo.git({"rev-parse", "HEAD~1"}).substr(0, 40);
    EXPECT_EQ(preview_of(repo, back), (ResetPreview{std::nullopt, 1, 1, 0}));  // no branch excepted
}

TEST(ResetPreview, StopsAtOneThousandAndNamesItsErrors) {
    auto repo = TempRepo::with_commits(1);
    std::string first = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    std::string stream;
    // Only the first commit names its parent; fast-import puts each later one on the previous
    // commit of the same branch.
    for (int i = 0; i < 1005; ++i)
        stream += "commit refs/heads/main\ncommitter T <t@example.com> 1700000000 +0000\ndata 1\nx\n" +
                  (i == 0 ? "from " + first + "\n" : std::string());
    test::RunOptions options;
    options.cwd = repo.path();
    options.input = stream;
    ASSERT_EQ(test::run_program({"git", "fast-import", "--quiet", "--force"}, options).exit_code, 0);
    repo.git({"reset", "-q", "--hard"});
    // The branch leaves 1005 commits, but both counts stop at 1000.
    EXPECT_EQ(preview_of(repo, first), (ResetPreview{"main", 1000, 1000, 0}));
    EXPECT_EQ(reset_preview(repo.path_text(), "zzzz").error(), "no such commit");
    EXPECT_EQ(reset_preview(TempRepo::empty().path_text(), first).error(),
              "this repository has no commits yet");
}

}  // namespace
}  // namespace morvik::git
