/*
 * Runs write_conflict_result and take_side on conflicts that real git merges leave in temporary
 * repositories, then asks git and the file system what changed. Writing a result touches the work
 * tree and leaves the index stages, so the path stays conflicted. Taking a side also settles the
 * index and returns the git command line for it. For submodules and filtered files that line is
 * replayed on a copy made before the call, and both repositories must end in the same state.
 * Refusals are compared by their exact error text, and most are followed by a check that the files
 * or the index stayed as they were.
 */
#include "conflicts/conflict_resolution.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "conflict_fixture.hpp"
#include "source_dir.hpp"
#include "support/folder_listing.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"

namespace morvik::conflicts {
namespace {

using test::TempRepo;

// Gives one line per index entry: mode, id, stage, a tab and the path. A conflicted path shows its
// stages from 1 to 3, a settled one a single line with stage 0, and a path gone from the index an
// empty string.
std::string stages(const TempRepo& repo, const std::string& file) {
    return repo.git({"ls-files", "-s", "--", file});
}

// Takes whatever rev-parse understands, such as "HEAD:a.txt" or ":2:s.r13" for a stage. The cut to
// 40 characters drops the line feed after the id.
std::string blob_of(const TempRepo& repo, const std::string& revision) {
    auto id = repo.git({"rev-parse", revision});
    return id.substr(0, 40);
}

std::string bytes_of(const TempRepo& repo, const std::string& file) {
    return test::read_file(repo.path() / file);
}

void expect_written(const Status& written) {
    // The message is evaluated on failure alone, so error() is not read from a result that holds a
    // value.
    EXPECT_TRUE(written.has_value()) << written.error();
}

TEST(WriteConflictResult, WritesTheContentAndLeavesThePathConflicted) {
    auto repo = test::text_conflict();
    auto before = stages(repo, "a.txt");
    expect_written(write_conflict_result(repo.path_text(), "a.txt", "one\nsettled\nthree\n"));
    // A second write works because the first left the stages in place; had it settled the path,
    // this call would find no conflict.
    expect_written(write_conflict_result(repo.path_text(), "a.txt", "one\nsettled again\nthree\n"));
    EXPECT_EQ(bytes_of(repo, "a.txt"), "one\nsettled again\nthree\n");
    EXPECT_EQ(stages(repo, "a.txt"), before);
    // UU is git's mark for a path changed on both sides and still unmerged.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "UU a.txt\n");
}

TEST(WriteConflictResult, RestoresTheFilesCrLfEndingsWithoutDoublingThem) {
    auto repo = test::text_conflict("\r\n");
    // The input mixes both endings on purpose. The plain line feeds must gain a carriage return,
    // and the one that already has it must not become "\r\r\n".
    expect_written(write_conflict_result(repo.path_text(), "a.txt", "one\nsettled\r\nthree\n"));
    EXPECT_EQ(bytes_of(repo, "a.txt"), "one\r\nsettled\r\nthree\r\n");
}

TEST(WriteConflictResult, RefusesPathsOutsideTheWorkTreeOrWithoutAConflict) {
    auto repo = test::text_conflict();
    repo.write("clean.txt", "clean\n");
    // Paths are refused for their spelling, even when they would lead to the conflicted file:
    // "./a.txt" names it and is still turned down. Backslashes and a drive prefix are refused too,
    // and ".git" is matched in any case and below other folders. The last two rows pass that check
    // and fail on the missing conflict, one with a file on disk and one without.
    const struct {
        std::string file, error;
    } cases[] = {
        {"", "not a path inside the repository: "},
        {"/etc/passwd", "not a path inside the repository: /etc/passwd"},
        {"\\a.txt", "not a path inside the repository: \\a.txt"},
        {"C:a.txt", "not a path inside the repository: C:a.txt"},
        {"./a.txt", "not a path inside the repository: ./a.txt"},
        {"x/../a.txt", "not a path inside the repository: x/../a.txt"},
        {"x\\..\\a.txt", "not a path inside the repository: x\\..\\a.txt"},
        {".git/config", "not a path inside the repository: .git/config"},
        {"x/.GIT/config", "not a path inside the repository: x/.GIT/config"},
        {"clean.txt", "clean.txt has no conflict to resolve"},
        {"new.txt", "new.txt has no conflict to resolve"},
    };
    // Read before the loop, so the comparison at the end shows that none of the refused paths
    // reached the git folder.
    auto config = test::read_file(repo.path() / ".git" / "config");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto written = write_conflict_result(repo.path_text(), c.file, "x\n");
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), c.error);
    }
    EXPECT_EQ(bytes_of(repo, "clean.txt"), "clean\n");
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "new.txt"));
    EXPECT_EQ(test::read_file(repo.path() / ".git" / "config"), config);
}

TEST(WriteConflictResult, RefusesAFolderThatLeadsOutOfTheWorkTree) {
    test::TempDir outside;
    auto repo = test::merge_with_conflicts(test::write("dir/f.txt", "a\n"), test::write("dir/f.txt", "b\n"),
                                           test::write("dir/f.txt", "c\n"));
    // Only the work tree changes here. The index still holds the conflict on dir/f.txt, and the
    // path is spelled correctly, so the link is what the refusal must come from.
    std::filesystem::remove_all(repo.path() / "dir");
    std::filesystem::create_directory_symlink(outside.path(), repo.path() / "dir");
    auto written = write_conflict_result(repo.path_text(), "dir/f.txt", "x\n");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "not a path inside the repository: dir/f.txt");
    EXPECT_FALSE(std::filesystem::exists(outside / "f.txt"));

    // A folder link into the git folder is refused the same way.
    std::filesystem::remove(repo.path() / "dir");
    // The given path does not contain ".git", so checking its spelling alone would let this write
    // land in .git/f.txt.
    std::filesystem::create_directory_symlink(repo.path() / ".git", repo.path() / "dir");
    EXPECT_FALSE(write_conflict_result(repo.path_text(), "dir/f.txt", "x\n").has_value());
    EXPECT_FALSE(std::filesystem::exists(repo.path() / ".git" / "f.txt"));

    // This removes the link itself, not the git folder behind it. With no folder left the write
    // fails instead of making one, unlike take_side, which creates it.
    std::filesystem::remove(repo.path() / "dir");
    written = write_conflict_result(repo.path_text(), "dir/f.txt", "x\n");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "could not write dir/f.txt: No such file or directory");
}

// The sentinel outside the repository that a link of the conflict points at.
struct LinkConflict {
    // The declaration order matters: members are initialised from top to bottom, and make() uses
    // the sentinel path inside this folder. Moving repo above them would run make() on members
    // that do not exist yet.
    test::TempDir outside;
    std::filesystem::path sentinel = outside / "sentinel";
    TempRepo repo = make();
    TempRepo make() {
        test::write_file(sentinel, "keep me\n");
        // A mode set by hand lets the later check notice a permission change made through the
        // link, which the content alone would not show.
        std::filesystem::permissions(sentinel, std::filesystem::perms(0640));
        return test::merge_with_conflicts(test::link("l", "base"), test::link("l", sentinel.string()),
                                          test::link("l", "theirs"));
    }
    void expect_sentinel_untouched() const {
        EXPECT_EQ(test::read_file(sentinel), "keep me\n");
        EXPECT_EQ(std::filesystem::status(sentinel).permissions(), std::filesystem::perms(0640));
    }
};

TEST(WriteConflictResult, ReplacesALinkInsteadOfWritingThroughIt) {
    LinkConflict conflict;
    // Guards the test's own premise: if a plain file stood here, the write could not go through a
    // link and the checks below would prove nothing.
    ASSERT_TRUE(std::filesystem::is_symlink(conflict.repo.path() / "l"));  // git left our link
    expect_written(write_conflict_result(conflict.repo.path_text(), "l", "written\n"));
    conflict.expect_sentinel_untouched();
    EXPECT_FALSE(std::filesystem::is_symlink(conflict.repo.path() / "l"));
    EXPECT_EQ(bytes_of(conflict.repo, "l"), "written\n");
}

TEST(TakeSide, TakesTheSidesVersionAsStored) {
    for (std::string side : {"ours", "theirs"}) {
        SCOPED_TRACE(side);
        auto repo = test::text_conflict();
        auto taken = take_side(repo.path_text(), "a.txt", side);
        ASSERT_TRUE(taken.has_value()) << taken.error();
        EXPECT_EQ(*taken, "git checkout --" + side + " -- a.txt && git add -- a.txt");
        auto version = side == "ours" ? "HEAD:a.txt" : "feature:a.txt";
        // The whole listing is compared, so this also proves that stages 1 to 3 are gone and that
        // the entry is the side's own blob.
        EXPECT_EQ(stages(repo, "a.txt"), "100644 " + blob_of(repo, version) + " 0\ta.txt\n");
        EXPECT_EQ(bytes_of(repo, "a.txt"), repo.git({"show", version}));
    }
}

TEST(TakeSide, WritesLfBytesAsStoredInACrLfWorkTree) {
    auto repo = test::text_conflict();
    // Set after the merge, so the fixture's commits and checkouts ran without it and the blobs
    // hold plain line feeds. The file must then come out without carriage returns despite the
    // setting.
    repo.git({"config", "core.autocrlf", "true"});
    ASSERT_TRUE(take_side(repo.path_text(), "a.txt", "theirs").has_value());
    EXPECT_EQ(bytes_of(repo, "a.txt"), "one\ntheirs\nthree\n");
}

TEST(TakeSide, TakingADeletionRemovesTheFileAndItsEntries) {
    auto by_them =
        test::merge_with_conflicts(test::write("f", "a\n"), test::write("f", "b\n"), test::remove("f"));
    auto by_us =
        test::merge_with_conflicts(test::write("f", "a\n"), test::remove("f"), test::write("f", "c\n"));
    // The rows refer to the repositories above, which must outlive the table. In both, the chosen
    // side has no stage in the index, so there is no version to check out and the command is a
    // removal.
    const struct {
        const TempRepo& repo;
        std::string side;
    } cases[] = {{by_them, "theirs"}, {by_us, "ours"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        auto taken = take_side(c.repo.path_text(), "f", c.side);
        ASSERT_TRUE(taken.has_value()) << taken.error();
        EXPECT_EQ(*taken, "git rm -q -- f");
        EXPECT_EQ(stages(c.repo, "f"), "");
        EXPECT_FALSE(std::filesystem::exists(c.repo.path() / "f"));
    }
    // The side that kept the file brings it back.
    auto kept =
        test::merge_with_conflicts(test::write("f", "a\n"), test::remove("f"), test::write("f", "c\n"));
    ASSERT_TRUE(take_side(kept.path_text(), "f", "theirs").has_value());
    EXPECT_EQ(bytes_of(kept, "f"), "c\n");
}

TEST(TakeSide, ALockedIndexRefusesEverySideBeforeTheFileChanges) {
    // The edits are kept rather than finished repositories, so each row starts from a fresh
    // conflict. The last row covers the deletion, which must respect the lock as well.
    const struct {
        std::string side;
        test::Edit ours, theirs;
    } cases[] = {
        {"ours", test::write("f", "b\n"), test::write("f", "c\n")},
        {"theirs", test::write("f", "b\n"), test::write("f", "c\n")},
        {"theirs", test::write("f", "b\n"), test::remove("f")},  // the deletion
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        auto repo = test::merge_with_conflicts(test::write("f", "a\n"), c.ours, c.theirs);
        const auto lock = repo.path() / ".git" / "index.lock";
        // Git creates this file to claim the index, so its mere presence stands for another
        // running program; the content does not matter.
        test::write_file(lock, "");
        // Taken after the lock is made, so the lock is part of both listings and must survive the
        // refusal too. Writing the file before claiming the index would show up as a difference
        // here.
        const auto files = test::folder_listing(repo.path());
        const auto index = test::read_file(repo.path() / ".git" / "index");

        auto taken = take_side(repo.path_text(), "f", c.side);
        ASSERT_FALSE(taken.has_value());
        EXPECT_EQ(taken.error(), "unable to create '" + lock.string() +
                                     "': File exists: another git program may be running in this "
                                     "repository; when none is, remove that file and try again");
        EXPECT_EQ(test::folder_listing(repo.path()), files);
        EXPECT_EQ(test::read_file(repo.path() / ".git" / "index"), index);
    }
}

TEST(TakeSide, MakesAMissingFolderFirst) {
    auto repo = test::merge_with_conflicts(test::write("dir/f.txt", "a\n"), test::write("dir/f.txt", "b\n"),
                                           test::write("dir/f.txt", "c\n"));
    // The conflict lives in the index, so the side can still be taken with the file and its folder
    // gone.
    std::filesystem::remove_all(repo.path() / "dir");
    ASSERT_TRUE(take_side(repo.path_text(), "dir/f.txt", "theirs").has_value());
    EXPECT_EQ(bytes_of(repo, "dir/f.txt"), "c\n");
}

// The command line records the chosen side's commit, as the operation does.
TEST(TakeSide, TakesASubmodulesCommitInTheIndexOnly) {
    for (std::string side : {"ours", "theirs"}) {
        SCOPED_TRACE(side);
        auto repo = test::submodule_conflict();
        // The copy must be made before the side is taken, because the returned command has to
        // start from the same conflict.
        test::ReplayCopy copy(repo.path());
        auto taken = take_side(repo.path_text(), "sub", side);
        ASSERT_TRUE(taken.has_value()) << taken.error();
        // The fixture records a commit of forty 2s for ours and forty 3s for theirs. Neither
        // exists as an object, so the operation has to work from the index entry without loading
        // the commit.
        const std::string id(40, side == "ours" ? '2' : '3');
        EXPECT_EQ(*taken, "git update-index --cacheinfo 160000," + id + ",sub");
        EXPECT_EQ(stages(repo, "sub"), "160000 " + id + " 0\tsub\n");
        EXPECT_EQ(copy.replay({*taken}), test::repo_state(repo.path()));
    }
}

TEST(TakeSide, KeepsTheSidesFileMode) {
    // Only theirs made the script executable, so git's merge left it executable in the work tree.
    for (std::string side : {"ours", "theirs"}) {
        SCOPED_TRACE(side);
        auto repo = test::merge_with_conflicts(test::write("run.sh", "a\n"), test::write("run.sh", "ours\n"),
                                               test::executable("run.sh", "theirs\n"));
        ASSERT_TRUE(take_side(repo.path_text(), "run.sh", side).has_value());
        // Ours is the harder case: the work file starts out executable, so the bit has to be
        // cleared, giving 100644 in the index and no owner execute bit on disk.
        bool executable = side == "theirs";
        EXPECT_EQ(stages(repo, "run.sh").substr(0, 6), executable ? "100755" : "100644");
        struct stat st {};
        ASSERT_EQ(::lstat((repo.path() / "run.sh").c_str(), &st), 0);
        EXPECT_EQ((st.st_mode & 0100) != 0, executable);
    }
}

TEST(TakeSide, TakesALinkAsALinkWithoutTouchingWhereItPoints) {
    for (std::string side : {"ours", "theirs"}) {
        SCOPED_TRACE(side);
        LinkConflict conflict;
        ASSERT_TRUE(take_side(conflict.repo.path_text(), "l", side).has_value());
        auto target = side == "ours" ? conflict.sentinel.string() : "theirs";
        // Compares the text stored in the link, so "theirs" may point at nothing.
        EXPECT_EQ(std::filesystem::read_symlink(conflict.repo.path() / "l"), target);
        EXPECT_EQ(stages(conflict.repo, "l").substr(0, 6), "120000");
        EXPECT_EQ(conflict.repo.git({"ls-files", "-u"}), "");
        conflict.expect_sentinel_untouched();
    }
}

TEST(TakeSide, RefusesAnUnknownSideOrAPathWithoutAConflict) {
    auto repo = test::text_conflict();
    repo.write("clean.txt", "clean\n");
    auto before = stages(repo, "a.txt");
    // The third row is wrong in two ways and reports the missing conflict, which fixes the order:
    // the conflict is looked up before the side's name is judged. Side names are case-sensitive.
    const struct {
        std::string file, side, error;
    } cases[] = {
        {"a.txt", "Ours", "no such side: Ours"},
        {"a.txt", "base", "no such side: base"},
        {"clean.txt", "Ours", "clean.txt has no conflict to resolve"},
        {"../a.txt", "ours", "not a path inside the repository: ../a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.side);
        auto taken = take_side(repo.path_text(), c.file, c.side);
        ASSERT_FALSE(taken.has_value());
        EXPECT_EQ(taken.error(), c.error);
    }
    EXPECT_EQ(stages(repo, "a.txt"), before);
}

// Under a filter driver a side is written as git checks it out (smudged) and staged as git adds
// it back: the side's own blob, never the stored bytes cleaned once more.
TEST(TakeSide, TakesAFilteredSideAsGitDoes) {
    // Rot13 undoes itself, so one command serves both directions: "ours" in the work tree is
    // stored as "bhef" and smudged back to "ours".
    const std::string rot13 = "tr a-zA-Z n-za-mN-ZA-M";
    const std::string process =
        std::string("/usr/bin/python3 ") + MORVIK_SOURCE_DIR + "/tests/support/rot13_filter.py";
    const struct {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    } drivers[] = {
        {"commands", {{"clean", rot13}, {"smudge", rot13}}},
        {"a process", {{"process", process}}},
    };
    for (const auto& driver : drivers) {
        for (const std::string side : {"ours", "theirs"}) {
            SCOPED_TRACE(driver.name + ", " + side);
            // Runs as the base edit, before the first commit, so the base and both sides are
            // stored through the filter.
            auto configure = [&](const TempRepo& repo) {
                for (const auto& [key, value] : driver.keys) repo.git({"config", "filter.rot." + key, value});
                repo.write(".gitattributes", "*.r13 filter=rot\n");
                repo.write("s.r13", "base\n");
            };
            auto repo = test::merge_with_conflicts(configure, test::write("s.r13", "ours\n"),
                                                   test::write("s.r13", "theirs\n"));
            const std::string stage = side == "ours" ? "2" : "3";
            // Must be read before the call, since taking a side removes stages 2 and 3.
            const std::string blob = blob_of(repo, ":" + stage + ":s.r13");
            test::ReplayCopy twin(repo.path());
            auto taken = take_side(repo.path_text(), "s.r13", side);
            ASSERT_TRUE(taken.has_value()) << taken.error();
            EXPECT_EQ(twin.replay({*taken}), test::repo_state(repo.path()));
            EXPECT_EQ(bytes_of(repo, "s.r13"), side + "\n");
            // Cleaning the stored "bhef" once more would give a blob holding "ours" and a
            // different id.
            EXPECT_EQ(blob_of(repo, ":s.r13"), blob);
        }
    }
}

// A required driver whose smudge fails takes no side: the file and the conflict stay.
TEST(TakeSide, ARequiredDriverThatFailsChangesNothing) {
    auto configure = [](const TempRepo& repo) {
        repo.write(".gitattributes", "*.r13 filter=rot\n");
        repo.write("s.r13", "base\n");
    };
    auto repo = test::merge_with_conflicts(configure, test::write("s.r13", "ours\n"),
                                           test::write("s.r13", "theirs\n"));
    // Set after the merge, so building the conflict does not run into the failing command. The
    // program "false" exits with 1, and "required" turns that into an error where git would
    // otherwise use the unfiltered content.
    repo.git({"config", "filter.rot.smudge", "false"});
    repo.git({"config", "filter.rot.required", "true"});
    // Recorded once the driver is configured, so the comparison covers just what the call does.
    const std::string before = test::repo_state(repo.path());
    auto taken = take_side(repo.path_text(), "s.r13", "theirs");
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), "s.r13: smudge filter 'rot' failed");
    EXPECT_EQ(test::repo_state(repo.path()), before);
}

}  // namespace
}  // namespace morvik::conflicts
