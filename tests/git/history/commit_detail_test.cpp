/*
 * Checks the detail of a single commit: its message, author, time, parents and changed files with
 * their line counts. Each test builds a small repository, reads the detail through detail_of and
 * compares it with written-out values or with git's own numbers, which numstat and counted bring
 * into one line format. Resolving an id text to a commit is tested here too, both directly and
 * through the errors that commit_detail passes on.
 */
#include "git/history/commit_detail.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "git/base/resolve_commit_id.hpp"
#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// Cuts the newline that rev-parse prints after the 40 digits of the id.
std::string rev(const TempRepo& repo, const std::string& revision) {
    return repo.git({"rev-parse", revision}).substr(0, 40);
}

// A failure is recorded and an empty detail returned, so the test goes on to its own comparisons.
CommitDetail detail_of(const TempRepo& repo, const std::string& id) {
    auto detail = commit_detail(repo.path_text(), id);
    EXPECT_TRUE(detail.has_value()) << detail.error();
    return detail.value_or(CommitDetail{});
}

// git's own count of the commit's changes against its first parent: "{adds} {dels} {path}" lines,
// "- -" for binary files as 0 0.
std::vector<std::string> numstat(const TempRepo& repo, const std::string& id) {
    // Needs a commit with a parent, as id^ names the first one. With --no-renames a moved file
    // would be listed as one deletion and one addition, so these lines fit only commits that
    // rename nothing.
    std::string out = repo.git({"diff", "--numstat", "--no-renames", id + "^", id});
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string adds, dels, path;
        std::getline(fields, adds, '\t');
        std::getline(fields, dels, '\t');
        // The path is read to the end of the line, so blanks in it are kept.
        std::getline(fields, path);
        lines.push_back((adds == "-" ? "0" : adds) + " " + (dels == "-" ? "0" : dels) + " " + path);
    }
    return lines;
}

// Gives the lines of numstat from our own detail; comparing the two lists checks the order of the
// files as well as the counts.
std::vector<std::string> counted(const CommitDetail& detail) {
    std::vector<std::string> lines;
    for (const auto& f : detail.files)
        lines.push_back(std::to_string(f.additions) + " " + std::to_string(f.deletions) + " " + f.path);
    return lines;
}

// In turn: an abbreviation of three digits, 40 characters with one that is no hex digit, an
// all-zero id, the id of a file's content, a branch name, nothing, and a good id after a blank. So
// the text is neither trimmed nor looked up as a reference, and an object that exists must still
// be a commit.
TEST(ResolveCommitId, RefusesWhatNamesNoCommit) {
    auto repo = TempRepo::with_commits(1);
    std::string id = rev(repo, "HEAD");
    std::string blob = rev(repo, "HEAD:file1.txt");
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    for (const std::string& text : {id.substr(0, 3), id.substr(0, 39) + "g", std::string(40, '0'), blob,
                                    std::string("main"), std::string(""), " " + id}) {
        SCOPED_TRACE(text);
        auto commit = resolve_commit_id(opened->get(), text);
        ASSERT_FALSE(commit.has_value());
        EXPECT_EQ(commit.error(), "no such commit");
    }
    // Capital hex digits are accepted, here in an abbreviation of ten.
    std::string upper = id.substr(0, 10);
    // The inner cast is needed because toupper is undefined for negative values, which a plain
    // char may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto resolved = resolve_commit_id(opened->get(), upper);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(git_oid_tostr_s(git_commit_id(resolved->get())), id);
}

TEST(CommitDetail, AnAbbreviationGivesTheSameDetailAsTheFullId) {
    auto repo = TempRepo::with_commits(2);
    std::string id = rev(repo, "HEAD");
    auto full = detail_of(repo, id);
    auto short_form = detail_of(repo, id.substr(0, 7));
    EXPECT_EQ(short_form.id, id);
    // Comparing the written JSON covers all the fields it contains in one check.
    EXPECT_EQ(json::write_json(short_form, json::Layout::Compact),
              json::write_json(full, json::Layout::Compact));
}

// With no parent to compare against, each file counts as added with all its lines. The expected
// message also shows that the blank line and spaces at its end are gone.
TEST(CommitDetail, ARootCommitAddsEveryFile) {
    auto repo = TempRepo::empty();
    repo.write("a.txt", "1\n2\n");
    repo.write("dir/b.txt", "x\n");
    auto id = repo.commit_all("root\n\n  ");
    auto detail = detail_of(repo, id);
    EXPECT_TRUE(detail.parents.empty());
    EXPECT_EQ(detail.message, "root");
    EXPECT_EQ(detail.files,
              (std::vector<FileChange>{{"a.txt", std::nullopt, FileStatus::Added, 2, 0, false},
                                       {"dir/b.txt", std::nullopt, FileStatus::Added, 1, 0, false}}));
}

// One commit that changes, adds and deletes text files and adds a binary one, so each kind has to
// agree with git's counts.
TEST(CommitDetail, FilesMatchGitsCountsAgainstTheFirstParent) {
    auto repo = TempRepo::with_commits(3);
    repo.write("file1.txt", "changed\nand more\n");
    repo.write("new.txt", "a\nb\nc\n");
    // The length is given because the content starts with a zero byte; without it the string would
    // end there and be empty. That byte also makes git treat the file as binary, so its counts are
    // 0 and 0.
    repo.write("bin.dat", std::string("\0\1\2binary", 9));
    repo.git({"rm", "-q", "file2.txt"});
    auto id = repo.commit_all("several");
    auto detail = detail_of(repo, id);
    EXPECT_EQ(counted(detail), numstat(repo, id));
    EXPECT_EQ(detail.author_name, "Test Author");
    EXPECT_EQ(detail.author_email, "author@example.com");
    EXPECT_EQ(detail.time, 1704164645);
    EXPECT_EQ(detail.parents, std::vector<std::string>{rev(repo, "HEAD~1")});
    auto deleted = std::ranges::find(detail.files, std::string("file2.txt"), &FileChange::path);
    // Stops the test before the iterator is read if the file is not in the list.
    ASSERT_NE(deleted, detail.files.end());
    EXPECT_EQ(deleted->status, FileStatus::Deleted);
}

// Both branches have a commit of their own when they merge. Against the first parent only
// feature.txt and file1.txt differ; main.txt was there already, so two files are expected, not
// three.
TEST(CommitDetail, AMergeShowsItsChangesAgainstItsFirstParent) {
    auto repo = TempRepo::with_commits(1);
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("feature.txt", "one\ntwo\n");
    repo.write("file1.txt", "content 1\nmore\n");
    repo.commit_all("feature work");
    repo.git({"checkout", "-q", "main"});
    repo.write("main.txt", "main\n");
    repo.commit_all("main work");
    repo.git({"merge", "-q", "--no-ff", "-m", "Merge feature", "feature"});
    std::string merge = rev(repo, "HEAD");
    auto detail = detail_of(repo, merge);
    EXPECT_EQ(detail.parents, (std::vector<std::string>{rev(repo, "HEAD^1"), rev(repo, "HEAD^2")}));
    EXPECT_EQ(counted(detail), numstat(repo, merge));
    EXPECT_EQ(detail.files.size(), 2u);
}

// The new path comes first and the old one second. The content did not change, so no lines are
// counted. numstat cannot serve here, as it splits renames.
TEST(CommitDetail, ARenameIsOneEntryWithBothPaths) {
    auto repo = TempRepo::empty();
    repo.write("old.txt", "line 1\nline 2\nline 3\nline 4\nline 5\n");
    repo.commit_all("first");
    repo.git({"mv", "old.txt", "new.txt"});
    auto id = repo.commit_all("renamed");
    auto detail = detail_of(repo, id);
    EXPECT_EQ(detail.files,
              (std::vector<FileChange>{{"new.txt", "old.txt", FileStatus::Renamed, 0, 0, false}}));
}

// The submodule's repository needs two commits, so that there is an older one to move to.
TEST(CommitDetail, AMovedSubmoduleIsMarked) {
    auto sub = TempRepo::with_commits(2);
    auto repo = TempRepo::with_commits(1);
    // Newer versions of git refuse to clone a submodule from a local path unless this setting
    // allows it; -c sets it for this one command.
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.path_text(), "sub"});
    // Adding the submodule gets a commit of its own, so that the next one shows it as modified and
    // not as added.
    repo.commit_all("add sub");
    repo.git({"-C", "sub", "checkout", "-q", "HEAD~1"});
    auto id = repo.commit_all("move sub");
    auto detail = detail_of(repo, id);
    ASSERT_EQ(detail.files.size(), 1u);
    // A submodule's change reads as one line replaced, the id of the commit it points to, hence 1
    // and 1; the last field marks the entry as a submodule.
    EXPECT_EQ(detail.files[0], (FileChange{"sub", std::nullopt, FileStatus::Modified, 1, 1, true}));
}

// "abc" is too short for an abbreviation. With an empty path the message is about the path,
// although no commit was found for the id either.
TEST(CommitDetail, ErrorsOfOpeningAndResolving) {
    auto repo = TempRepo::with_commits(1);
    EXPECT_EQ(commit_detail(repo.path_text(), "abc").error(), "no such commit");
    EXPECT_EQ(commit_detail("", "abcd").error(), "path must not be empty");
}

}  // namespace
}  // namespace morvik::git
