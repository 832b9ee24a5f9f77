// Whether the index makes HEAD's tree, as the stat pass tells it, against git's staged diff; the
// pass only reads: the repository's objects are the same after it.
#include "git/work_tree/work_tree_scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "git/change_fixtures.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// Counts the regular files at any depth under .git/objects, loose objects and packs alike, so one
// newly written loose object raises the count by one.
std::size_t object_files(const fs::path& repo) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(repo / ".git" / "objects"))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST(WorkTreeScan, TheIndexIsHeadAsGitSaysAndNothingIsWritten) {
    using Change = std::function<void(const test::TempRepo&)>;
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"clean after a commit", [](const test::TempRepo&) {}},
        {"a change staged in a folder",
         [](const test::TempRepo& repo) {
             repo.write("dir/a.txt", "changed\n");
             repo.git({"add", "dir/a.txt"});
         }},
        {"a change staged and staged back",
         [](const test::TempRepo& repo) {
             // Staging "a\n" again gives the index entry the blob id it has in HEAD, though the
             // file was rewritten twice. Git's staged diff is then empty, so the index must count
             // as HEAD again.
             repo.write("dir/a.txt", "changed\n");
             repo.git({"add", "dir/a.txt"});
             repo.write("dir/a.txt", "a\n");
             repo.git({"add", "dir/a.txt"});
         }},
        {"a mode staged",
         [](const test::TempRepo& repo) {
             // Changes the mode in the index alone. The blob id stays that of HEAD, so a
             // comparison by id only would miss this case.
             repo.git({"update-index", "--chmod=+x", "dir/a.txt"});
         }},
        {"a new file staged",
         [](const test::TempRepo& repo) {
             repo.write("dir/sub/new.txt", "new\n");
             repo.git({"add", "dir/sub/new.txt"});
         }},
        {"a conflict", [](const test::TempRepo& repo) { test::start_conflicted_merge(repo); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = test::TempRepo::with_commits(1);
        repo.write("dir/a.txt", "a\n");
        repo.commit_all("dir");
        c.change(repo);
        // Counted after the change, because git add itself writes blobs and trees may follow; from
        // here to the second count only the scan runs.
        const std::size_t objects = object_files(repo.path());
        auto scan = scan_work_tree_at(repo.path_text());
        ASSERT_TRUE(scan.has_value()) << scan.error();
        EXPECT_EQ(object_files(repo.path()), objects) << "a read wrote objects";
        // With --name-only git prints one path per staged difference, so empty output means that
        // the index equals HEAD's tree.
        EXPECT_EQ(scan->index_is_head, repo.git({"diff", "--cached", "--name-only"}).empty());
    }
    // On an unborn branch HEAD has no commit and so no tree to match; with one file staged the
    // expected answer is written out as false.
    auto unborn = test::TempRepo::empty();
    unborn.write("a.txt", "a\n");
    unborn.git({"add", "a.txt"});
    auto scan = scan_work_tree_at(unborn.path_text());
    ASSERT_TRUE(scan.has_value()) << scan.error();
    EXPECT_FALSE(scan->index_is_head);
}

}  // namespace
}  // namespace morvik::git
