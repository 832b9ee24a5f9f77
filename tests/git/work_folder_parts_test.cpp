/*
 * Checks that splitting the scan of a work folder into parts leaves its answer unchanged. A shared
 * fixture commits a tree and then edits it without committing; the tests cut that folder into
 * lists of paths, compare scans in several part counts with the scan in one part, and look at when
 * more than one part is worth using. A path in a part is relative to the repository and names a
 * file or a whole folder.
 */
#include "git/work_folder_parts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "git/changed_file_count.hpp"
#include "git/open_repo.hpp"
#include "git/working_changes.hpp"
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

    // Nothing is committed from here on, so these edits are what the scans have to report. The
    // rename and d9/staged.txt end up staged, the edits of files already in the index stay
    // unstaged.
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
    fs::remove(repo.path() / "turns_folder");
    repo.write("turns_folder/inside.txt", "i\n");
    fs::remove_all(repo.path() / "gone");
    fs::remove(repo.path() / "d7/a.txt");
    fs::create_symlink("top.txt", repo.path() / "link");
    repo.git({"init", "-q", (repo.path() / "nested").string()});
    // The two paths lie under different top folders, so parts may separate them; the split answer
    // must still equal the whole one.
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
    // insert() returns false in second for a path met before, whether in this part or an earlier
    // one.
    for (const auto& part : parts)
        for (const auto& path : part) EXPECT_TRUE(seen.insert(path).second) << path;
    // A part naming "big" would cover files that are also named one by one, and they would be
    // scanned twice.
    for (const char* cut : {"big", "big/deep"}) EXPECT_FALSE(seen.contains(cut)) << cut;
    for (const char* inside : {"big/deep/f3.txt", "big/deep/new.txt", "big/g0.txt", "big/brand"})
        EXPECT_TRUE(seen.contains(inside)) << inside << ": a large folder is cut into its entries";
    EXPECT_TRUE(seen.contains("gone")) << "a folder only in the index";
    EXPECT_TRUE(seen.contains("fresh")) << "a folder only in the work folder";
    // A single part is written as an empty list, not as a list holding one part.
    EXPECT_TRUE(split_work_folder(opened->get(), 1).empty());
}

TEST(WorkFolderParts, TheScanInPartsAnswersAsTheWholeScan) {
    auto repo = varied_work_folder();
    auto whole = working_changes_in_parts(repo.path_text(), 1);
    ASSERT_TRUE(whole) << whole.error();
    // Two empty answers would be equal as well, so the baseline has to hold changes.
    EXPECT_FALSE(whole->unstaged.empty());
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened);
    auto whole_count = changed_file_count_in_parts(opened->get(), 1);
    ASSERT_TRUE(whole_count);
    for (std::size_t parts : {2u, 3u, 5u, 8u, 40u}) {
        auto split = working_changes_in_parts(repo.path_text(), parts);
        ASSERT_TRUE(split) << split.error();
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
    // The same 10,000 staged files are measured under both settings: the count stays 1 with
    // core.ignorecase on and rises with it off, so the setting and not the size keeps the scan
    // whole.
    for (int i = 0; i < 10'000; ++i) repo.write("many/f" + std::to_string(i), "");
    repo.git({"add", "many"});
    auto again = open_repo_at(repo.path_text());
    ASSERT_TRUE(again);
    EXPECT_EQ(work_folder_part_count(again->get()), 1u);
    repo.git({"config", "core.ignorecase", "false"});
    auto sensitive = open_repo_at(repo.path_text());
    ASSERT_TRUE(sensitive);
    // hardware_concurrency() returns 0 when the number is unknown; the expectation is then left
    // out, as it is with one core.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(work_folder_part_count(sensitive->get()), 1u);
    }
}

}  // namespace
}  // namespace morvik::git
