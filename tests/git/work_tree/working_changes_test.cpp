/*
 * Builds real repositories with the git command line, reads them through working_changes and holds
 * the answer against git's own status and numstat output. The usual path is a fixture, a base
 * commit, some edits, then changes_of for the read and expect_same_as_git for the comparison;
 * edits made before the commit would become part of HEAD and show nothing. Exact rows, conflicted
 * paths and merge fields are pinned by hand on top of that. The merge tests share conflicted_merge
 * and then rewrite files under .git to steer what is read. The submodule and unusual repository
 * cases also cover the scan in parts and the changed-file count.
 */
#include "git/work_tree/working_changes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "git/change_fixtures.hpp"
#include "git/empty_file_fixtures.hpp"
#include "git/opening/open_repo.hpp"
#include "git/status_oracle.hpp"
#include "git/work_tree/changed_file_count.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::numstat;
using test::Rows;
using test::rows_of;
using test::TempRepo;

// A failed read is recorded as a test failure but does not stop the test: the caller gets an empty
// WorkingChanges and goes on, so later checks may fail as a consequence of the first.
WorkingChanges changes_of(const TempRepo& repo) {
    auto changes = working_changes(repo.path_text());
    EXPECT_TRUE(changes.has_value()) << changes.error();
    return changes.value_or(WorkingChanges{});
}

void expect_same_as_git(const TempRepo& repo, const WorkingChanges& changes) {
    test::expect_same_as_git(repo.path(), changes);
}

// The pointer refers into the vector passed in and is good only while that vector lives unchanged.
// A path that is not listed gives nullptr, which several checks below expect.
const FileChange* find(const std::vector<FileChange>& changes, const std::string& path) {
    for (const auto& c : changes)
        if (c.path == path) return &c;
    return nullptr;
}

// Numbers from 1 and ends each line with a newline: lines(2, "moved") is "moved 1\nmoved 2\n". A
// larger n therefore only appends lines, which keeps the expected additions and deletions easy to
// work out.
std::string lines(int n, const std::string& word = "line") {
    std::string text;
    for (int i = 1; i <= n; ++i) text += word + " " + std::to_string(i) + "\n";
    return text;
}

TEST(WorkingChanges, AgreesWithGitStatusForEveryFileState) {
    auto repo = TempRepo::empty();
    repo.write("both.txt", lines(5));
    repo.write("moved.txt", lines(20, "moved"));
    repo.write("gone.txt", "gone\n");
    repo.write("lost.txt", "lost\n");
    repo.write("walked.txt", lines(10, "walked"));
    repo.write("run.sh", "echo hi\n");
    // The length is passed because the text starts with a NUL, at which a plain C string would
    // end: three control bytes and six letters make 9. The later rewrite has one more character,
    // hence 10.
    repo.write("blob.bin", std::string("\0\1\2binary", 9));
    repo.write(".gitignore", "*.log\n");
    fs::create_symlink("both.txt", repo.path() / "link");
    repo.commit_all("base");

    // HEAD has 5 lines, the index gets 6 and the work file ends with 4. The staged side is thus
    // one addition, and the unstaged side, measured from the index, two deletions; measuring from
    // HEAD would give one.
    repo.write("both.txt", lines(6));  // staged, then changed again
    repo.git({"add", "both.txt"});
    repo.write("both.txt", lines(4));
    repo.git({"mv", "moved.txt", "renamed.txt"});                             // a staged rename
    // Git's index is not told of this move, so it still holds walked.txt while walked-away.txt is
    // untracked.
    fs::rename(repo.path() / "walked.txt", repo.path() / "walked-away.txt");  // an unstaged one
    repo.git({"rm", "-q", "gone.txt"});
    fs::remove(repo.path() / "lost.txt");
    fs::permissions(repo.path() / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    repo.write("blob.bin", std::string("\0\3\4binary!", 10));
    fs::remove(repo.path() / "link");
    // A symlink's blob is its target's path, so pointing the link elsewhere is a content change
    // even though neither target file is touched for it.
    fs::create_symlink("run.sh", repo.path() / "link");
    repo.git({"add", "link"});
    fs::create_symlink("blob.bin", repo.path() / "new-link");
    // 120000 lines of 7 to 12 bytes come to about 1.3 million bytes. The row expected below has 0
    // additions, so a file of this size is listed as added without its lines being counted.
    repo.write("big.txt", lines(120000));  // over 1 MiB
    repo.write("new/deep/er/file.txt", "one\ntwo\n");
    repo.write("build.log", "ignored\n");

    auto changes = changes_of(repo);
    expect_same_as_git(repo, changes);
    EXPECT_EQ(changes.conflicted, std::vector<std::string>{});
    EXPECT_EQ(changes.merge, std::nullopt);

    // -M makes git pair the staged rename, so its counts stand under the new path, as in the
    // change list. Without it git would report a whole deletion and a whole addition instead.
    auto staged_counts = numstat(repo.path(), {"--cached", "-M"});
    for (const auto& c : changes.staged)
        EXPECT_EQ(std::to_string(c.additions) + " " + std::to_string(c.deletions), staged_counts[c.path])
            << c.path;
    auto unstaged_counts = numstat(repo.path(), {});
    for (const auto& c : changes.unstaged) {
        if (!unstaged_counts.contains(c.path)) continue;  // untracked: git diff does not show it
        EXPECT_EQ(std::to_string(c.additions) + " " + std::to_string(c.deletions), unstaged_counts[c.path])
            << c.path;
    }
    // The 20 lines moved unchanged, so the rename carries the old path and no additions or
    // deletions.
    EXPECT_EQ(*find(changes.staged, "renamed.txt"),
              (FileChange{"renamed.txt", "moved.txt", FileStatus::Renamed, 0, 0, false}));
    EXPECT_EQ(*find(changes.unstaged, "new/deep/er/file.txt"),
              (FileChange{"new/deep/er/file.txt", std::nullopt, FileStatus::Added, 2, 0, false}));
    EXPECT_EQ(*find(changes.unstaged, "big.txt"),
              (FileChange{"big.txt", std::nullopt, FileStatus::Added, 0, 0, false}));
    EXPECT_EQ(find(changes.unstaged, "build.log"), nullptr);
    // sorted by path as bytes, both sides
    for (const auto* side : {&changes.staged, &changes.unstaged})
        EXPECT_TRUE(
            std::is_sorted(side->begin(), side->end(), [](auto& a, auto& b) { return a.path < b.path; }));
}

TEST(WorkingChanges, ASubmoduleWhoseCommitMovedIsModified) {
    auto inner = TempRepo::with_commits(1);
    auto repo = TempRepo::with_commits(1);
    repo.git({"submodule", "add", "-q", inner.path_text(), "sub"});
    repo.commit_all("with sub");
    test::run_git(repo.path() / "sub", {"commit", "-q", "--allow-empty", "-m", "moved"});
    auto changes = changes_of(repo);
    expect_same_as_git(repo, changes);
    // Git shows a submodule as one line naming its commit. Moving it replaces that line, hence 1
    // addition and 1 deletion, however much the inner commit changed; here it is even empty.
    EXPECT_EQ(changes.unstaged,
              (std::vector<FileChange>{{"sub", std::nullopt, FileStatus::Modified, 1, 1, true}}));
}

// The submodules' states are read by the program, not by libgit2's diff (whose look-ups leak): each
// state and ignore setting as git status tells it, the changed-file count with them.
TEST(WorkingChanges, ASubmoduleIsChangedWhereGitSaysSo) {
    const struct {
        std::string name;
        std::string ignore;  // the .gitmodules setting, or "" for none
        std::function<void(const TempRepo&)> change;
    } cases[] = {
        {"moved", "",
         [](const TempRepo& r) {
             r.git({"-C", "sub", "commit", "-q", "--allow-empty", "-m", "on"});
         }},
        {"changed file", "", [](const TempRepo& r) { r.write("sub/file1.txt", "changed\n"); }},
        {"staged file", "",
         [](const TempRepo& r) {
             r.write("sub/file1.txt", "staged\n");
             r.git({"-C", "sub", "add", "file1.txt"});
         }},
        {"untracked file", "", [](const TempRepo& r) { r.write("sub/new.txt", "new\n"); }},
        {"untracked file ignored", "untracked", [](const TempRepo& r) { r.write("sub/new.txt", "new\n"); }},
        {"changed file ignored", "dirty", [](const TempRepo& r) { r.write("sub/file1.txt", "changed\n"); }},
        {"moved and ignored", "all",
         [](const TempRepo& r) {
             r.git({"-C", "sub", "commit", "-q", "--allow-empty", "-m", "on"});
         }},
        {"moved, dirty ignored", "dirty",
         [](const TempRepo& r) {
             r.git({"-C", "sub", "commit", "-q", "--allow-empty", "-m", "on"});
         }},
        {"moved, ignored by diff.ignoreSubmodules", "",
         [](const TempRepo& r) {
             // The setting goes into the repository's own config, not .gitmodules, so this case
             // checks that the second source is read as well.
             r.git({"config", "diff.ignoreSubmodules", "all"});
             r.git({"-C", "sub", "commit", "-q", "--allow-empty", "-m", "on"});
         }},
        {"not set up", "",
         [](const TempRepo& r) {
             // Deinit empties the folder sub but leaves its entry in the index, so there is no
             // inner repository to compare with the recorded commit.
             r.git({"submodule", "deinit", "-q", "-f", "sub"});
         }},
        {"HEAD unreadable", "",
         [](const TempRepo& r) {
             // Deletes the ref that HEAD stands for inside sub, so the inner HEAD no longer leads
             // to a commit while the work files remain.
             r.git({"-C", "sub", "update-ref", "-d", "HEAD"});
         }},
        {"its own submodule changed", "",
         [](const TempRepo& r) { r.write("sub/deep/file1.txt", "changed\n"); }},
        {"nothing", "", [](const TempRepo&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deep = TempRepo::with_commits(1);
        auto inner = TempRepo::with_commits(1);
        // Git by default refuses to clone a submodule from a local path, so the permission is
        // given for this one command.
        inner.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", deep.path_text(), "deep"});
        inner.commit_all("with deep");
        auto repo = TempRepo::with_commits(1);
        repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.path_text(), "sub"});
        // Adding sub does not fill in the submodule within it. The recursive update checks out
        // sub/deep, which the case that writes sub/deep/file1.txt needs.
        repo.git({"-c", "protocol.file.allow=always", "submodule", "update", "-q", "--init", "--recursive"});
        // Written before the commit, so that the edited .gitmodules is part of HEAD and does not
        // appear as a change of its own.
        if (!c.ignore.empty()) repo.git({"config", "-f", ".gitmodules", "submodule.sub.ignore", c.ignore});
        repo.commit_all("with sub");
        c.change(repo);
        expect_same_as_git(repo, changes_of(repo));
        auto in_parts = working_changes_in_parts(repo.path_text(), 4);
        ASSERT_TRUE(in_parts.has_value()) << in_parts.error();
        expect_same_as_git(repo, *in_parts);
        auto opened = open_repo_at(repo.path_text());
        ASSERT_TRUE(opened.has_value()) << opened.error();
        // The count must equal the number of entries in git's porcelain status both in one part
        // and in four, so splitting may neither lose an entry nor count one twice.
        for (std::size_t parts : {1, 4}) {
            auto count = changed_file_count_in_parts(opened->get(), parts);
            ASSERT_TRUE(count.has_value()) << count.error().text();
            EXPECT_EQ(*count, test::porcelain_sides(repo.path()).entries) << parts << " parts";
        }
    }
}

TEST(WorkingChanges, AnUnbornBranchListsTheWholeIndexAsStaged) {
    // Nothing is committed, so there is no HEAD tree to compare with, and each index entry has to
    // come out as added with its full line count.
    auto repo = TempRepo::empty();
    repo.write("a.txt", "a\n");
    repo.write("b/c.txt", "c\nd\n");
    repo.git({"add", "-A"});
    auto changes = changes_of(repo);
    expect_same_as_git(repo, changes);
    EXPECT_EQ(changes.staged,
              (std::vector<FileChange>{{"a.txt", std::nullopt, FileStatus::Added, 1, 0, false},
                                       {"b/c.txt", std::nullopt, FileStatus::Added, 2, 0, false}}));
}

TEST(WorkingChanges, ABareRepositoryAnswersNothingChanged) {
    // A bare repository has no work tree; the answer is a successful, empty result. An empty path,
    // by contrast, is an error with a fixed text.
    auto repo = TempRepo::bare();
    EXPECT_EQ(changes_of(repo), WorkingChanges{});
    EXPECT_EQ(working_changes("").error(), "path must not be empty");
}

TEST(WorkingChanges, ALinkedWorktreeListsItsOwnChanges) {
    auto repo = TempRepo::with_commits(1);
    // Placed beside the repository rather than inside it, where the new folder could turn up in
    // the main work tree's own status.
    auto linked = repo.path().parent_path() / "linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});
    test::write_file(linked / "file1.txt", "changed there\n");
    test::write_file(linked / "extra.txt", "new\n");
    auto changes = working_changes(linked.string());
    ASSERT_TRUE(changes.has_value()) << changes.error();
    EXPECT_EQ(rows_of(changes->unstaged), (Rows{"A extra.txt", "M file1.txt"}));
    // Both work trees share one object store but have their own HEAD, index and files, so changes
    // in the linked one must not leak into the main one.
    EXPECT_TRUE(changes_of(repo).unstaged.empty());
}

// A merge of feature into main that conflicts in shared.txt, with a clean change beside it.
TempRepo conflicted_merge() {
    auto repo = TempRepo::with_commits(1);
    repo.write("shared.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("shared.txt", "feature\n");
    repo.write("clean.txt", "from feature\n");
    repo.commit_all("on feature");
    repo.git({"checkout", "-q", "main"});
    repo.write("shared.txt", "main\n");
    repo.commit_all("on main");
    // Git exits with a failure when a merge stops on a conflict, and the helper reports that as an
    // exception. Swallowing it leaves MERGE_HEAD, MERGE_MSG and the conflict's index stages in
    // place for the tests.
    try {
        repo.git({"merge", "-q", "feature"});
    } catch (const std::exception&) {
        // the conflict is the point
    }
    return repo;
}

// Replaces the whole file. Binary mode keeps "\r\n" and invalid UTF-8 bytes exactly as given on
// every platform. The path assumes that .git is a folder, so this does not suit a linked worktree.
void write_git_file(const TempRepo& repo, const std::string& name, const std::string& text) {
    std::ofstream(repo.path() / ".git" / name, std::ios::binary) << text;
}

TEST(WorkingChanges, AConflictedMergeListsItsPathsAndTheMerge) {
    auto repo = conflicted_merge();
    auto changes = changes_of(repo);
    expect_same_as_git(repo, changes);
    EXPECT_EQ(changes.conflicted, std::vector<std::string>{"shared.txt"});
    // A conflicted path belongs to its own list alone. The index holds it in several stages, which
    // could otherwise surface as staged or unstaged rows too.
    EXPECT_EQ(find(changes.staged, "shared.txt"), nullptr);
    EXPECT_EQ(find(changes.unstaged, "shared.txt"), nullptr);
    // rev-parse ends its output with a newline; the first 40 characters are the bare hexadecimal
    // id.
    std::string feature = repo.git({"rev-parse", "feature"}).substr(0, 40);
    ASSERT_TRUE(changes.merge.has_value());
    EXPECT_EQ(*changes.merge, (MergeInProgress{"feature", feature, "main", "Merge branch 'feature'"}));
}

TEST(WorkingChanges, TheMergeSourceComesFromTheMessageElseABranchElseTheId) {
    auto repo = conflicted_merge();
    std::string feature = repo.git({"rev-parse", "feature"}).substr(0, 40);
    // An absent file value means that MERGE_MSG is removed. The expected message has comment lines
    // dropped, "\r\n" turned into "\n" and the trailing line end trimmed, while the blank line
    // before a body stays. A quoted name containing a blank, such as 'a into b', is not taken as
    // the source, so the branch at the merged commit answers.
    const struct {
        std::optional<std::string> file;
        std::string source, message;
    } cases[] = {
        {"Merge feature into main\n# Conflicts:\n#\tshared.txt\n", "feature", "Merge feature into main"},
        {"Merge remote-tracking branch 'origin/dev' into main\r\n\r\nbody\r\n", "origin/dev",
         "Merge remote-tracking branch 'origin/dev' into main\n\nbody"},
        {"Merge branch 'a into b' into main", "feature", "Merge branch 'a into b' into main"},
        {"Merge commit 'abc1234'", "feature", "Merge commit 'abc1234'"},  // a blank: found by branch
        {"  \n#only comments\n", "feature", ""},
        {"Merge \xff\n", "feature", ""},  // not UTF-8: the empty message
        {std::nullopt, "feature", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.value_or("(no MERGE_MSG)"));
        if (c.file)
            write_git_file(repo, "MERGE_MSG", *c.file);
        else
            fs::remove(repo.path() / ".git" / "MERGE_MSG");
        auto merge = changes_of(repo).merge;
        ASSERT_TRUE(merge.has_value());
        EXPECT_EQ(merge->source, c.source);
        EXPECT_EQ(merge->message, c.message);
        // Only MERGE_MSG varies between the cases. MERGE_HEAD is untouched, so the merged id must
        // stay the same whatever the message says.
        EXPECT_EQ(merge->source_id, feature);
    }
    // This relies on the last case having removed MERGE_MSG: with neither a message nor a branch
    // left, the source falls back to the id's first 7 characters.
    repo.git({"update-ref", "-d", "refs/heads/feature"});  // no branch at the merged commit
    EXPECT_EQ(changes_of(repo).merge->source, feature.substr(0, 7));
}

TEST(WorkingChanges, ReadsMergeHeadLineByLine) {
    auto repo = conflicted_merge();
    std::string feature = repo.git({"rev-parse", "feature"}).substr(0, 40);
    std::string main = repo.git({"rev-parse", "main"}).substr(0, 40);
    auto repo_handle = [&] { return std::move(open_repo_at(repo.path_text()).value()); };
    // Five lines, of which two are ids: an empty line, an id with a carriage return, plain words,
    // an id one digit short, and an id without a final newline. The bad lines are skipped rather
    // than ending the read.
    write_git_file(repo, "MERGE_HEAD", "\n" + feature + "\r\nnot an id\n" + main.substr(0, 39) + "\n" + main);
    auto ids = read_merge_head_ids(repo_handle().get());
    ASSERT_EQ(ids.size(), 2u);
    // git_oid_tostr_s returns a buffer that later calls reuse, so each result is compared before
    // the next id is formatted.
    EXPECT_EQ(git_oid_tostr_s(&ids[0]), feature);
    EXPECT_EQ(git_oid_tostr_s(&ids[1]), main);
    // With several ids in the file, the merge is described by the first one.
    EXPECT_EQ(changes_of(repo).merge->source_id, feature);
    // The file exists but yields no id, which counts as no merge in progress rather than as an
    // error.
    write_git_file(repo, "MERGE_HEAD", "junk\n");
    EXPECT_EQ(changes_of(repo).merge, std::nullopt);  // nothing to merge
    fs::remove(repo.path() / ".git" / "MERGE_HEAD");
    EXPECT_TRUE(read_merge_head_ids(repo_handle().get()).empty());
}

TEST(WorkingChanges, ACherryPickInProgressIsNoMerge) {
    auto repo = TempRepo::with_commits(1);
    repo.write("shared.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("shared.txt", "feature\n");
    std::string picked = repo.commit_all("on feature");
    repo.git({"checkout", "-q", "main"});
    repo.write("shared.txt", "main\n");
    repo.commit_all("on main");
    // The throw is required here, since a pick that applied without conflict would leave nothing
    // in progress and make the checks below meaningless.
    EXPECT_THROW(repo.git({"cherry-pick", picked}), std::exception);
    auto changes = changes_of(repo);
    expect_same_as_git(repo, changes);
    EXPECT_EQ(changes.conflicted, std::vector<std::string>{"shared.txt"});
    // A stopped cherry-pick leaves CHERRY_PICK_HEAD and no MERGE_HEAD, so its conflicts are listed
    // while the merge stays empty.
    EXPECT_EQ(changes.merge, std::nullopt);
}

TEST(WorkingChanges, AnEmptyWorkFileUnderAnyFilterIsListedAsGitListsIt) {
    for (const auto& c : test::empty_file_cases()) {
        SCOPED_TRACE(c.name());
        auto repo = test::repo_with_empty_file(c);
        auto changes = changes_of(repo);
        expect_same_as_git(repo, changes);
        const FileChange* empty = find(changes.unstaged, c.path);
        ASSERT_NE(empty, nullptr);
        // An empty side has no lines: the truncated file's two lines are deleted, as git counts
        // them (0 and 0 for a binary one); an untracked empty file adds none.
        auto git = numstat(repo.path(), {});
        // Git's unstaged numstat leaves out untracked files, so their expected "0 0" is written
        // here instead of being looked up.
        EXPECT_EQ(test::counts_of(*empty), c.file == test::EmptyFile::Untracked ? "0 0" : git[c.path]);
    }
}

}  // namespace
}  // namespace morvik::git
