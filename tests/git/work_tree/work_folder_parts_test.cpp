/*
 * Checks that a work folder scanned in parts gives the same answer as one scanned whole, and the
 * same as git status. One fixture mixes many kinds of change and serves the tests of how the
 * folder is cut and when cutting is worth it; another puts folders beside names that sort close to
 * them and is compared with git after different edits. In the parts a folder's path ends with "/"
 * and a file's does not, so a name that is a file on one side and a folder on the other appears in
 * both forms.
 */
#include "git/work_tree/work_folder_parts.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "git/opening/open_repo.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/status_oracle.hpp"
#include "git/work_tree/changed_file_count.hpp"
#include "git/work_tree/working_changes.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::TempRepo;

// A work folder with every kind of change in and around the folders the parts cut: one large
// folder (cut further down), files at the top, a folder only in the index, a folder only in the
// work folder, an ignored folder holding tracked files, a file turned into a folder and back, a
// link, an unborn nested repository and staged renames across folders.
TempRepo varied_work_folder() {
    auto repo = TempRepo::empty();
    for (int i = 0; i < 40; ++i) repo.write("big/deep/f" + std::to_string(i) + ".txt", "x\n");
    for (int i = 0; i < 10; ++i) repo.write("big/g" + std::to_string(i) + ".txt", "x\n");
    for (int i = 0; i < 12; ++i) repo.write("d" + std::to_string(i) + "/a.txt", "a\n");
    repo.write("top.txt", "t\n");
    repo.write("turns_folder", "file\n");
    repo.write("gone/only.txt", "o\n");
    repo.write("kept/ignored/tracked.txt", "k\n");
    repo.write("moved/from.txt", "a long enough line to be found as a rename\n");
    repo.write(".gitignore", "ignored/\n*.log\n");
    repo.commit_all("start");

    // The commit above is the state to compare with; from here on the index and the work folder
    // move away from it, and nothing more is committed.
    repo.write("big/deep/f3.txt", "changed\n");
    repo.write("big/deep/new.txt", "n\n");
    repo.write("big/deep/noise.log", "ignored\n");
    repo.write("big/brand/new/one.txt", "n\n");
    repo.write("d4/a.txt", "changed\n");
    repo.write("top.txt", "changed\n");
    repo.write("untracked_top.txt", "u\n");
    repo.write("fresh/inner/file.txt", "f\n");
    repo.write("kept/ignored/tracked.txt", "changed\n");
    repo.write("kept/ignored/untracked.txt", "u\n");
    // The index keeps turns_folder as a file while the disk now has a folder of that name. The
    // file has to go first, as a folder cannot be made in its place.
    fs::remove(repo.path() / "turns_folder");
    repo.write("turns_folder/inside.txt", "i\n");
    fs::remove_all(repo.path() / "gone");
    fs::remove(repo.path() / "d7/a.txt");
    fs::create_symlink("top.txt", repo.path() / "link");
    repo.git({"init", "-q", (repo.path() / "nested").string()});
    // The old and the new path lie under different top folders, so the rename has to be found even
    // where parts keep "moved" and "d2" apart.
    repo.git({"mv", "moved/from.txt", "d2/to.txt"});
    repo.write("d9/staged.txt", "s\n");
    repo.git({"add", "d9/staged.txt"});
    return repo;
}

TEST(WorkFolderParts, PartsAreDisjointAndCutTheLargeFolder) {
    auto repo = varied_work_folder();
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened);
    auto parts = split_work_folder(opened->get(), 4);
    ASSERT_GE(parts.size(), 2u);
    ASSERT_LE(parts.size(), 4u);
    std::set<std::string> seen;
    for (const auto& part : parts) {
        std::set<std::string> names;  // a name written both as a file and as a folder is one name
        for (const auto& path : part) {
            EXPECT_TRUE(seen.insert(path).second) << path;
            // Without its slash "turns_folder/" becomes "turns_folder", the same name as the file.
            names.insert(path.ends_with('/') ? path.substr(0, path.size() - 1) : path);
        }
        // The other part's paths keep their slash, but each pair of parts is compared both ways
        // round. With "x" in one part and "x/" in another, the clash shows when the part holding
        // "x/" is the outer one; "x/" in both is already caught by seen.
        for (const auto& other : parts) {
            if (&other == &part) continue;
            for (const auto& path : other) EXPECT_FALSE(names.contains(path)) << path << " in two parts";
        }
    }
    // Both spellings are ruled out, since either would cover entries of the folder that are listed
    // by themselves.
    for (const char* cut : {"big", "big/", "big/deep", "big/deep/"}) EXPECT_FALSE(seen.contains(cut)) << cut;
    for (const char* inside : {"big/deep/f3.txt", "big/deep/new.txt", "big/g0.txt", "big/brand/"})
        EXPECT_TRUE(seen.contains(inside)) << inside << ": a large folder is cut into its entries";
    EXPECT_TRUE(seen.contains("gone/")) << "a folder only in the index";
    EXPECT_TRUE(seen.contains("fresh/")) << "a folder only in the work folder";
    EXPECT_TRUE(seen.contains("top.txt") && !seen.contains("top.txt/")) << "a file";
    // Both forms are needed: the plain one for the file that left the index's place on disk, the
    // one with the slash for what is now inside the folder.
    EXPECT_TRUE(seen.contains("turns_folder") && seen.contains("turns_folder/"))
        << "a file in the index, a folder in the work folder";
    // A single part needs no list of paths, so the answer is empty.
    EXPECT_TRUE(split_work_folder(opened->get(), 1).empty());
}

TEST(WorkFolderParts, TheScanInPartsAnswersAsTheWholeScan) {
    auto repo = varied_work_folder();
    auto whole = working_changes_in_parts(repo.path_text(), 1);
    ASSERT_TRUE(whole) << whole.error();
    // Keeps the comparisons below from passing on two empty answers.
    EXPECT_FALSE(whole->unstaged.empty());
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened);
    auto whole_count = changed_file_count_in_parts(opened->get(), 1);
    ASSERT_TRUE(whole_count);
    for (std::size_t parts : {2u, 3u, 5u, 8u, 40u}) {
        auto split = working_changes_in_parts(repo.path_text(), parts);
        ASSERT_TRUE(split) << split.error();
        // The whole answer is compared, not just its size, so a path lost in one part and one
        // reported twice in another cannot cancel out.
        EXPECT_EQ(*split, *whole) << parts << " parts";
        auto count = changed_file_count_in_parts(opened->get(), parts);
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, *whole_count) << parts << " parts";
    }
}

TEST(WorkFolderParts, ASmallOrCaseBlindWorkFolderIsScannedWhole) {
    auto repo = varied_work_folder();
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened);
    EXPECT_EQ(work_folder_part_count(opened->get()), 1u);
    repo.git({"config", "core.ignorecase", "true"});
    // The files stay the same for both settings, so the difference between the two counts below
    // comes from core.ignorecase alone.
    for (int i = 0; i < 10'000; ++i) repo.write("many/f" + std::to_string(i), "");
    repo.git({"add", "many"});
    auto again = open_repo_at(repo.path_text());
    ASSERT_TRUE(again);
    EXPECT_EQ(work_folder_part_count(again->get()), 1u);
    // The repository is opened again after the change, so the count does not rest on a handle
    // opened under the earlier setting.
    repo.git({"config", "core.ignorecase", "false"});
    auto sensitive = open_repo_at(repo.path_text());
    ASSERT_TRUE(sensitive);
    // With one core, or where the number is unknown and reads as 0, more than one part is not
    // expected.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(work_folder_part_count(sensitive->get()), 1u);
    }
}

// Every way of scanning the work folder, whole and in parts, agrees with git status.
void expect_scans_agree_with_git(const TempRepo& repo) {
    // Git is asked once for the number of paths, which every count below is held against. The
    // change lists are compared by a helper that asks git again.
    const test::Sides git = test::porcelain_sides(repo.path());
    auto status = repo_status(repo.path_text());
    // A failed ASSERT leaves this helper but not the test that called it, so later cases still
    // run.
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->changed_files, git.entries) << "repo_status";
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened);
    for (std::optional<std::size_t> parts : {std::optional<std::size_t>{}, {1}, {2}, {3}, {4}, {40}}) {
        SCOPED_TRACE(parts ? fmt::format("{} parts", *parts) : "as many parts as it is worth");
        auto changes = working_changes_in_parts(repo.path_text(), parts);
        ASSERT_TRUE(changes) << changes.error();
        test::expect_same_as_git(repo.path(), *changes);
        // The count needs a definite number of parts, so the round that leaves the choice open
        // ends with the change list.
        if (!parts) continue;
        auto count = changed_file_count_in_parts(opened->get(), *parts);
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, git.entries);
    }
}

// More index entries than one part of the scan takes, and folders beside names that sort between
// the folder's name and its "/" ("-" and "." sort below "/"): at the top, and one level down in
// the cut folder "t".
TempRepo folders_beside_their_prefixes() {
    auto repo = TempRepo::empty();
    // The padding to four digits makes the order of the names the order of the numbers: f0002
    // comes before f0010.
    for (int i = 0; i < 2000; ++i) repo.write(fmt::format("t/f{:04}.txt", i), "filler\n");
    // In the index the first names run refs-cat.pl, refs.c, refs.h, refs/x.c, refs/y.c, refs0.txt.
    // The bare name "refs" would sort ahead of them all, but its files come after refs.h, so a
    // range that begins at the bare name would also take in its neighbours.
    for (const char* path : {"refs-cat.pl", "refs.c", "refs.h", "refs/x.c", "refs/y.c", "refs0.txt",
                             "t/chainlint.pl", "t/chainlint/a.expect", "t/chainlint/b.expect"})
        repo.write(path, std::string(path) + "\n");
    repo.commit_all("base");
    return repo;
}

TEST(WorkFolderParts, AFolderBesideNamesThatSortBeforeItsSlashIsScannedAsGitDoes) {
    auto small = TempRepo::empty();  // the smallest case: 2,000 files beside refs.c, refs.h, refs/
    for (int i = 0; i < 2000; ++i) small.write(fmt::format("f{:04}.txt", i), "filler\n");
    for (const char* path : {"refs.c", "refs.h", "refs/x.c", "refs/y.c"}) small.write(path, "x\n");
    // Nothing is edited after the commit, so git names no path; a file of refs/ that a scan
    // misplaced would show as a change.
    small.commit_all("base");
    {
        SCOPED_TRACE("2,000 files beside refs.c, refs.h and refs/");
        expect_scans_agree_with_git(small);
    }
    namespace fs = std::filesystem;
    const struct {
        std::string name;
        std::function<void(const TempRepo&)> edit;
    } cases[] = {
        {"clean", [](const TempRepo&) {}},
        {"changed and new files in the folders",
         [](const TempRepo& repo) {
             // Two changed and two new files make 4 entries, all unstaged, as none of the edits in
             // these cases touches the index.
             repo.write("refs/x.c", "changed\n");
             repo.write("refs/z.c", "new\n");
             repo.write("t/chainlint/c.expect", "new\n");
             repo.write("refs.c", "changed\n");
         }},
        {"a file in the index is a folder on disk",
         [](const TempRepo& repo) {
             // Git reports the file as deleted and the file inside the new folder as untracked, so
             // the two swaps make 4 entries.
             fs::remove(repo.path() / "refs.c");
             repo.write("refs.c/inner.c", "inner\n");
             fs::remove(repo.path() / "t/chainlint.pl");
             repo.write("t/chainlint.pl/inner", "inner\n");
         }},
        {"a folder in the index is a file on disk",
         [](const TempRepo& repo) {
             // Two deletions and one new file at each level make 6 entries. The new file "refs"
             // sorts before refs-cat.pl, while the files it replaces sort after refs.h.
             fs::remove_all(repo.path() / "refs");
             repo.write("refs", "now a file\n");
             fs::remove_all(repo.path() / "t/chainlint");
             repo.write("t/chainlint", "now a file\n");
         }},
        {"a folder only on disk beside the names",
         [](const TempRepo& repo) {
             // "refs.d/" falls between refs.c and refs.h, and "t/chainlint-x/" comes before
             // t/chainlint.pl; neither has an entry in the index.
             repo.write("refs.d/new.c", "new\n");
             repo.write("t/chainlint-x/new", "new\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new repository for each case keeps the edits of one from reaching the next.
        auto repo = folders_beside_their_prefixes();
        c.edit(repo);
        expect_scans_agree_with_git(repo);
    }
}

}  // namespace
}  // namespace morvik::git
