/*
 * Commits small changes to temporary repositories and compares the rows commit_file_diff returns,
 * in order, with expected ones. Text changes give a hunk header followed by context, deleted and
 * added lines, while binary files, cut diffs and submodules have rows with wording of their own.
 * Superproject builds a repository with a submodule, and its helpers ask git for the ids and
 * subjects the submodule rows should show.
 */
#include "git/diffs/file_diff.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;
using Rows = std::vector<DiffLine>;

Rows rows_of(const TempRepo& repo, const std::string& id, const std::string& file) {
    auto rows = commit_file_diff(repo.path_text(), id, file);
    // A non-fatal check, since gtest's ASSERT macros need a function returning void; after a
    // failure the caller gets no rows and goes on.
    EXPECT_TRUE(rows.has_value()) << rows.error();
    return rows.value_or(Rows{});
}

std::string lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(CommitFileDiff, RowsOfAChangedFile) {
    auto repo = TempRepo::empty();
    repo.write("a.txt", "one\ntwo\nthree\n");
    repo.commit_all("first");
    // The second line changes, "three" gains only a carriage return, and "four" has no final
    // newline. The carriage return makes "three" a deleted and an added row, yet it isn't part of
    // the row's text.
    repo.write("a.txt", "one\n2  \nthree\r\nfour");
    auto id = repo.commit_all("second");
    EXPECT_EQ(rows_of(repo, id, "a.txt"), (Rows{{DiffKind::Hunk, "@@ -1,3 +1,4 @@"},
                                                {DiffKind::Context, "one"},
                                                {DiffKind::Del, "two"},
                                                {DiffKind::Del, "three"},
                                                {DiffKind::Add, "2  "},  // trailing blanks stay
                                                {DiffKind::Add, "three"},
                                                {DiffKind::Add, "four"}}));  // no row for the missing newline
}

TEST(CommitFileDiff, CutsALongDiffAfterTwoThousandRows) {
    for (int added : {1999, 2000, 5000}) {
        SCOPED_TRACE(added);
        auto repo = TempRepo::with_commits(1);
        repo.write("long.txt", lines(added));
        auto id = repo.commit_all("long");
        auto rows = rows_of(repo, id, "long.txt");
        if (added == 1999) {
            EXPECT_EQ(rows.size(), 2000u);  // the hunk header and every line
            EXPECT_EQ(rows.back(), (DiffLine{DiffKind::Add, "line 1999"}));
        } else {
            ASSERT_EQ(rows.size(), 2001u);
            EXPECT_EQ(rows[1999], (DiffLine{DiffKind::Add, "line 1999"}));
            EXPECT_EQ(rows.back(), (DiffLine{DiffKind::Hunk, "\u2026 diff truncated"}));
        }
    }
}

TEST(CommitFileDiff, ABinaryFileIsOneRow) {
    auto repo = TempRepo::with_commits(1);
    // The length is given because a string built from the literal alone would end at its leading
    // zero byte, leaving an empty file.
    repo.write("blob.bin", std::string("\0\1\2\3binary", 10));
    auto id = repo.commit_all("binary");
    EXPECT_EQ(rows_of(repo, id, "blob.bin"), (Rows{{DiffKind::Context, "Binary file"}}));
}

TEST(CommitFileDiff, FindsARenamedFileByEitherPath) {
    auto repo = TempRepo::empty();
    repo.write("old.txt", lines(6));
    repo.commit_all("first");
    repo.git({"mv", "old.txt", "new.txt"});
    // One line more than the committed six keeps the two files alike enough to be paired as a
    // rename.
    repo.write("new.txt", lines(7));
    auto id = repo.commit_all("renamed");
    auto by_new = rows_of(repo, id, "new.txt");
    ASSERT_FALSE(by_new.empty());
    EXPECT_EQ(by_new.back(), (DiffLine{DiffKind::Add, "line 7"}));
    EXPECT_EQ(rows_of(repo, id, "old.txt"), by_new);
    EXPECT_EQ(rows_of(repo, id, "./new.txt"), Rows{});  // not a path of the diff
    EXPECT_EQ(rows_of(repo, id, "missing.txt"), Rows{});
}

TEST(CommitFileDiff, ErrorsOfOpeningAndResolving) {
    auto repo = TempRepo::with_commits(1);
    EXPECT_EQ(commit_file_diff(repo.path_text(), "zz", "file1.txt").error(), "no such commit");
    EXPECT_EQ(commit_file_diff("", "abcd", "file1.txt").error(), "path must not be empty");
}

struct Superproject {
    TempRepo sub = TempRepo::with_commits(4);
    TempRepo repo = TempRepo::with_commits(1);
    std::string added;
    Superproject() {
        repo.git({"submodule", "add", "-q", sub.path_text(), "sub"});
        added = repo.commit_all("add sub");
    }
    // Resolves r inside the checked-out submodule, so HEAD follows the last checkout a test made
    // there.
    std::string sub_rev(const std::string& r) const {
        return repo.git({"-C", "sub", "rev-parse", r}).substr(0, 40);
    }
    std::string line(const std::string& r) const {
        std::string summary = repo.git({"-C", "sub", "log", "-1", "--format=%s", r});
        // Drops the newline git log ends with, as rows carry none.
        summary.pop_back();
        return sub_rev(r).substr(0, 7) + " " + summary;
    }
};

TEST(CommitFileDiff, ANewSubmoduleShowsItsHeaderAlone) {
    Superproject s;
    EXPECT_EQ(rows_of(s.repo, s.added, "sub"),
              (Rows{{DiffKind::Hunk, "Submodule sub: nothing \u2192 " + s.sub_rev("HEAD").substr(0, 7)}}));
}

TEST(CommitFileDiff, ASubmoduleMovedBackListsTheCommitsItLeft) {
    Superproject s;
    // Saved as an id before the checkout, because HEAD then names the older commit.
    std::string head = s.sub_rev("HEAD");
    // Of four commits this leaves the first checked out, so three are left behind, listed newest
    // first.
    s.repo.git({"-C", "sub", "checkout", "-q", "HEAD~3"});
    auto id = s.repo.commit_all("move sub back");
    EXPECT_EQ(rows_of(s.repo, id, "sub"),
              (Rows{{DiffKind::Hunk,
                     "Submodule sub: " + head.substr(0, 7) + " \u2192 " + s.sub_rev("HEAD").substr(0, 7)},
                    {DiffKind::Del, s.line(head)},
                    {DiffKind::Del, s.line(head + "~1")},
                    {DiffKind::Del, s.line(head + "~2")}}));
    s.repo.git({"-C", "sub", "checkout", "-q", head});
    auto forward = s.repo.commit_all("move sub forward");
    auto rows = rows_of(s.repo, forward, "sub");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (DiffLine{DiffKind::Add, s.line(head)}));
}

TEST(CommitFileDiff, ASubmoduleAtACommitItDoesNotHaveOrNotSetUpSaysSo) {
    Superproject s;
    std::string unknown(40, 'a');
    // Writes the submodule entry straight into the index, where git doesn't require the commit to
    // exist. The plain commit that follows takes the index as it stands; staging the work folder
    // first would put sub's real commit back.
    s.repo.git({"update-index", "--cacheinfo", "160000," + unknown + ",sub"});
    s.repo.git({"commit", "-q", "-m", "point sub elsewhere"});
    auto id = s.repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    auto rows = rows_of(s.repo, id, "sub");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (DiffLine{DiffKind::Context, "Its commits aren't all here: fetch it to list them."}));

    // Both the checkout and the clone git keeps under .git/modules go, so this repository has no
    // copy of the submodule's commits left to read.
    std::filesystem::remove_all(s.repo.path() / "sub");
    std::filesystem::remove_all(s.repo.path() / ".git" / "modules");
    EXPECT_EQ(rows_of(s.repo, id, "sub").back(),
              (DiffLine{DiffKind::Context, "Not set up here: its commits can't be listed."}));
}

}  // namespace
}  // namespace morvik::git
