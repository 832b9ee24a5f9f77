/*
 * Builds real repositories with git and compares the tree id read from the index file's cache-tree
 * with the tree git reports for HEAD. The checksum is taken from the end of the index file and
 * handed back to index_cache_tree_root, which ties the answer to one state of that file. The last
 * test goes a level up, to nothing_staged and working_changes, for an index whose tree is not
 * HEAD's.
 */
#include "git/opening/index_cache_tree.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "git/base/oid_text.hpp"
#include "git/cache/cached_index.hpp"
#include "git/change_fixtures.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/nothing_staged.hpp"
#include "git/work_tree/working_changes.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

// Drops the newlines git prints at the end. For text of newlines only, find_last_not_of gives
// npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

// The index file's own checksum: its last 20 bytes.
git_oid checksum_of(const std::filesystem::path& index) {
    std::ifstream in(index, std::ios::binary);
    in.seekg(-GIT_OID_RAWSZ, std::ios::end);
    git_oid id{};
    in.read(reinterpret_cast<char*>(id.id), GIT_OID_RAWSZ);
    return id;
}

// Turns a missing root into the word "none", so that one comparison covers both outcomes and a
// failure prints both sides.
std::string root_of(const test::TempRepo& repo) {
    auto index = repo.path() / ".git" / "index";
    auto root = index_cache_tree_root(index, checksum_of(index));
    return root ? oid_text(*root) : "none";
}

// The root is read through every index version and is refused wherever the entries may not make
// it: a change not yet written as a tree, an entry only intended to add, a conflict.
TEST(IndexCacheTree, TheRootIsTheTreeOfTheEntriesOrNone) {
    const struct {
        const char* name;
        std::function<void(const test::TempRepo&)> make;
        bool is_head_tree;
    } cases[] = {
        {"as a commit leaves it", [](const test::TempRepo&) {}, true},
        {"version 3, an entry marked skip-worktree",
         [](const test::TempRepo& r) {
             r.git({"update-index", "--skip-worktree", "file1.txt"});
             r.git({"write-tree"});
         },
         true},
        {"version 4",
         [](const test::TempRepo& r) {
             r.git({"update-index", "--index-version", "4"});
             r.git({"write-tree"});
         },
         true},
        {"a new folder committed",
         [](const test::TempRepo& r) {
             r.write("deep/er/file.txt", "deep\n");
             r.commit_all("A folder");
         },
         true},
        {"a file staged",
         [](const test::TempRepo& r) {
             r.write("file1.txt", "changed\n");
             // Adding the file marks the cached trees on its path as invalid, and no write-tree
             // follows to fill them in again.
             r.git({"add", "file1.txt"});
         },
         false},
        {"an entry intended to add, the tree written",
         [](const test::TempRepo& r) {
             r.write("later.txt", "later\n");
             r.git({"add", "-N", "later.txt"});
             // Git leaves intent-to-add entries out of the tree it writes, so even a fresh tree
             // does not stand for all the entries.
             r.git({"write-tree"});
         },
         false},
        {"a conflict", [](const test::TempRepo& r) { test::start_conflicted_merge(r); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = test::TempRepo::with_commits(3);
        repo.git({"write-tree"});  // a commit by git writes the cache-tree; make sure of it
        c.make(repo);
        // Read after the case has run, because a case may move HEAD, as the commit of a new folder
        // does.
        std::string head_tree = trimmed(repo.git({"rev-parse", "HEAD^{tree}"}));
        EXPECT_EQ(root_of(repo), c.is_head_tree ? head_tree : "none");
    }
}

TEST(IndexCacheTree, AnIndexWithAnotherChecksumHasNoRoot) {
    auto repo = test::TempRepo::with_commits(2);
    repo.git({"write-tree"});
    auto index = repo.path() / ".git" / "index";
    git_oid other = checksum_of(index);
    // One flipped bit is enough: the file is intact, but its checksum is no longer the one asked
    // for.
    other.id[0] ^= 1;
    EXPECT_FALSE(index_cache_tree_root(index, other).has_value());
    EXPECT_FALSE(index_cache_tree_root(repo.path() / ".git" / "missing", other).has_value());
}

// HEAD moved away from the index's tree (a soft reset): the cache-tree is valid but names another
// tree, and the staged change shows.
TEST(IndexCacheTree, ASoftResetLeavesTheStagedChangeToTheDiff) {
    auto repo = test::TempRepo::with_commits(2);
    repo.write("file1.txt", "changed\n");
    repo.commit_all("Change");
    // HEAD goes back one commit while the index and the files stay, so file1.txt now differs
    // between HEAD and the index.
    repo.git({"reset", "-q", "--soft", "HEAD~1"});
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    {
        auto cached = CachedIndex::of(opened->get());
        ASSERT_TRUE(cached.has_value());
        EXPECT_FALSE(nothing_staged(opened->get(), *cached));
    }
    auto changes = working_changes(repo.path_text());
    ASSERT_TRUE(changes.has_value());
    ASSERT_EQ(changes->staged.size(), 1u);
    EXPECT_EQ(changes->staged[0].path, "file1.txt");
    // HEAD@{1} is where HEAD stood before its last move, the commit the first reset left, so
    // HEAD's tree matches the index again.
    repo.git({"reset", "-q", "--soft", "HEAD@{1}"});
    auto cached = CachedIndex::of(opened->get());
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(nothing_staged(opened->get(), *cached));
}

}  // namespace
}  // namespace morvik::git
