/*
 * Checks the rows working_file_diff returns for one file against the rows parsed from git diff in
 * the same temporary repository. rows_of calls the code under test; git_rows runs git and reduces
 * its text to the same DiffLine form, so the two lists can be compared with ==. Where git's text
 * has no matching form, as for binary files, the truncation marker and a bare repository, the
 * expected value is written out. Each test builds its own repository, and the order of write, add
 * and commit decides what is staged and what is not.
 */
#include "git/work_tree/working_file_diff.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "git/empty_file_fixtures.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;
using Rows = std::vector<DiffLine>;

// A failed call is reported here with its error text and then becomes an empty list, so the
// calling test runs on. The message is only built when the check fails, so error() is not read
// from a good result.
Rows rows_of(const TempRepo& repo, const std::string& file, WorkingSide side) {
    auto rows = working_file_diff(repo.path_text(), file, side);
    EXPECT_TRUE(rows.has_value()) << rows.error();
    return rows.value_or(Rows{});
}

// git diff's rows of one file: its hunk headers and lines, the file header and end-of-file notes
// left out, carriage returns at line ends dropped.
Rows git_rows(const TempRepo& repo, std::vector<std::string> args) {
    // The fixed options go in front because a caller's path after "--" has to stay last. They turn
    // off color codes and external diff programs, which would change the text parsed below.
    args.insert(args.begin(), {"diff", "--no-color", "--no-ext-diff"});
    std::istringstream in(repo.git(args));
    Rows rows;
    // Until the first "@@" the "---" and "+++" lines of the file header would pass for a deletion
    // and an addition.
    bool in_hunks = false;
    for (std::string line; std::getline(in, line);) {
        while (line.ends_with('\r')) line.pop_back();
        if (line.starts_with("@@")) {
            in_hunks = true;
            rows.push_back({DiffKind::Hunk, line});
        } else if (!in_hunks || line.starts_with("\\")) {
            continue;
        } else if (line.starts_with('+')) {
            rows.push_back({DiffKind::Add, line.substr(1)});
        } else if (line.starts_with('-')) {
            rows.push_back({DiffKind::Del, line.substr(1)});
        } else {
            // By default git prints a blank context line as a single space, so substr(1) gives an
            // empty string; on an empty line it would throw.
            rows.push_back({DiffKind::Context, line.substr(1)});
        }
    }
    return rows;
}

// Every line ends in a newline, so a new file with this text gives exactly n added rows.
std::string lines(int n, const std::string& word = "line") {
    std::string text;
    for (int i = 1; i <= n; ++i) text += word + " " + std::to_string(i) + "\n";
    return text;
}

TEST(WorkingFileDiff, MatchesGitDiffOnBothSides) {
    auto repo = TempRepo::empty();
    repo.write("a.txt", lines(30));
    repo.write("crlf.txt", "one\r\ntwo\r\n");
    repo.commit_all("base");
    std::string staged = lines(30);
    staged.replace(staged.find("line 3\n"), 7, "three  \n");
    repo.write("a.txt", staged);
    repo.git({"add", "a.txt"});
    std::string unstaged = staged;
    unstaged.replace(unstaged.find("line 25\n"), 8, "");
    unstaged += "no newline";
    repo.write("a.txt", unstaged);
    // Edited after the commit and not added, so the change is on the unstaged side alone. git_rows
    // strips carriage returns, so equal rows mean working_file_diff strips them too.
    repo.write("crlf.txt", "one\r\n2\r\n");

    auto staged_rows = rows_of(repo, "a.txt", WorkingSide::Staged);
    EXPECT_EQ(staged_rows, git_rows(repo, {"--cached", "--", "a.txt"}));
    EXPECT_TRUE(std::count(staged_rows.begin(), staged_rows.end(), DiffLine{DiffKind::Add, "three  "}));
    auto unstaged_rows = rows_of(repo, "a.txt", WorkingSide::Unstaged);
    EXPECT_EQ(unstaged_rows, git_rows(repo, {"--", "a.txt"}));
    EXPECT_EQ(unstaged_rows.back(), (DiffLine{DiffKind::Add, "no newline"}));  // no end-of-file note
    EXPECT_EQ(rows_of(repo, "crlf.txt", WorkingSide::Unstaged), git_rows(repo, {"--", "crlf.txt"}));
    EXPECT_EQ(rows_of(repo, "crlf.txt", WorkingSide::Staged), Rows{});  // nothing staged there
}

TEST(WorkingFileDiff, CutsAfterTwoThousandRows) {
    // The hunk header counts as a row: 1999 lines make 2000 rows, which still fit, and 2000 lines
    // make 2001, which do not.
    for (int added : {1999, 2000}) {
        SCOPED_TRACE(added);
        auto repo = TempRepo::with_commits(1);
        repo.write("long.txt", lines(added));
        repo.git({"add", "-N", "long.txt"});  // in git diff, with the same rows as untracked
        auto rows = rows_of(repo, "long.txt", WorkingSide::Unstaged);
        auto git = git_rows(repo, {"--", "long.txt"});
        if (added == 1999) {
            EXPECT_EQ(rows, git);  // the hunk header and every line: 2000 rows
            EXPECT_EQ(rows.size(), 2000u);
        } else {
            // An ASSERT, because begin() + 2000 would run past the end of a shorter list. The size
            // equals git's own 2001 rows, but the marker stands where the last added line would
            // be.
            ASSERT_EQ(rows.size(), 2001u);
            EXPECT_EQ(Rows(rows.begin(), rows.begin() + 2000), Rows(git.begin(), git.begin() + 2000));
            EXPECT_EQ(rows.back(), (DiffLine{DiffKind::Hunk, "\u2026 diff truncated"}));
        }
    }
}

TEST(WorkingFileDiff, BinaryAndLargeFilesAreOneRow) {
    auto repo = TempRepo::with_commits(1);
    // The length is passed because the leading zero byte would otherwise end the string at once.
    // That byte is also what makes git treat the file as binary.
    repo.write("blob.bin", std::string("\0\1\2binary", 9));
    repo.write("big.txt", lines(10));
    repo.commit_all("files");
    repo.write("blob.bin", std::string("\0\1\3binary", 9));
    // 120000 lines come to 1,328,895 bytes, above the 1,048,576 of 1 MiB. The committed version
    // has ten lines, so one large side is enough for the single row.
    repo.write("big.txt", lines(120000));  // text, but over 1 MiB
    repo.write("big-untracked.txt", lines(120000));
    const Rows binary{{DiffKind::Context, "Binary file"}};
    EXPECT_EQ(rows_of(repo, "blob.bin", WorkingSide::Unstaged), binary);
    EXPECT_EQ(rows_of(repo, "big.txt", WorkingSide::Unstaged), binary);
    EXPECT_EQ(rows_of(repo, "big-untracked.txt", WorkingSide::Unstaged), binary);
    // Moves the same changes into the index, so the staged side now has to give the answer the
    // unstaged side gave.
    repo.git({"add", "-A"});
    EXPECT_EQ(rows_of(repo, "big.txt", WorkingSide::Staged), binary);
    EXPECT_EQ(rows_of(repo, "blob.bin", WorkingSide::Staged), binary);
}

TEST(WorkingFileDiff, FindsUntrackedAndRenamedFiles) {
    auto repo = TempRepo::empty();
    repo.write("old.txt", lines(8));
    repo.commit_all("base");
    repo.git({"mv", "old.txt", "new.txt"});
    repo.write("dir/deep/untracked.txt", "fresh\n");
    // In a hunk header git leaves out a count of 1, so one added line reads "+1", while the empty
    // old side keeps its "0,0".
    const Rows untracked{{DiffKind::Hunk, "@@ -0,0 +1 @@"}, {DiffKind::Add, "fresh"}};
    EXPECT_EQ(rows_of(repo, "dir/deep/untracked.txt", WorkingSide::Unstaged), untracked);
    EXPECT_EQ(rows_of(repo, "dir//deep/untracked.txt", WorkingSide::Unstaged), untracked);  // component-wise
    // A folder is not taken as a prefix: it gives no rows, though a changed file lies below it.
    EXPECT_EQ(rows_of(repo, "dir/deep", WorkingSide::Unstaged), Rows{});
    EXPECT_EQ(rows_of(repo, "new.txt", WorkingSide::Staged), Rows{});  // a pure rename has no hunks
    // Eight of the nine lines are unchanged, so git still sees a rename and the diff holds just
    // the added line with its context.
    repo.write("new.txt", lines(9));
    repo.git({"add", "new.txt"});
    auto by_new = rows_of(repo, "new.txt", WorkingSide::Staged);
    // Both names are passed to git because limiting it to new.txt would hide the old side and show
    // the whole file as added. working_file_diff finds the pair from either name.
    EXPECT_EQ(by_new, git_rows(repo, {"--cached", "-M", "--", "old.txt", "new.txt"}));
    EXPECT_EQ(rows_of(repo, "old.txt", WorkingSide::Staged), by_new);
}

TEST(WorkingFileDiff, ABareRepositoryHasNoWorkingTree) {
    auto repo = TempRepo::bare();
    EXPECT_EQ(working_file_diff(repo.path_text(), "a.txt", WorkingSide::Unstaged).error(),
              "a bare repository has no working tree");
}

TEST(WorkingFileDiff, AnEmptyWorkFileUnderAnyFilterShowsGitsRows) {
    for (const auto& c : test::empty_file_cases()) {
        SCOPED_TRACE(c.name());
        auto repo = test::repo_with_empty_file(c);
        // Read before the add below, while an untracked file is still untracked; git diff does not
        // list it until then.
        auto rows = rows_of(repo, c.path, WorkingSide::Unstaged);
        if (c.file == test::EmptyFile::Untracked) repo.git({"add", "-N", c.path});  // now in git diff
        // For a binary file numstat prints dashes in place of the two line counts, so git itself
        // says which form to expect.
        const bool binary = repo.git({"diff", "--numstat", "--", c.path}).starts_with("-\t-");
        EXPECT_EQ(binary, c.kind.binary);
        const Rows binary_row{{DiffKind::Context, "Binary file"}};
        EXPECT_EQ(rows, binary ? binary_row : git_rows(repo, {"--", c.path}));
        if (c.file == test::EmptyFile::Truncated && !binary) {
            EXPECT_EQ(
                rows,
                (Rows{{DiffKind::Hunk, "@@ -1,2 +0,0 @@"}, {DiffKind::Del, "one"}, {DiffKind::Del, "two"}}));
        }
    }
}

}  // namespace
}  // namespace morvik::git
