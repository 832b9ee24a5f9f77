// A stash of Git LFS files holds their pointers, as git-lfs's stash does, and a pop brings the
// content back.
#include <gtest/gtest.h>

#include "git/stashes/stash.hpp"
#include "lfs_fixture.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

TEST(LfsStash, TheStashHoldsThePointersGitLfsWouldStore) {
    auto repo = lfs_repo();
    repo.write("tracked.bin", "committed content\n");
    repo.commit_all("an LFS file");
    repo.write("tracked.bin", "changed content\n");
    repo.write("new.bin", "untracked content\n");
    ReplayCopy copy(repo.path());
    auto saved = git::stash(repo.path_text(), "", git::StashUntracked::Included, "Ada", "ada@example.com",
                            lfs::lfs_clean_filter());
    ASSERT_TRUE(saved.has_value()) << saved.error();
    copy.replay(saved->commands);
    const std::string pointer = repo.git({"cat-file", "-p", "stash@{0}:tracked.bin"});
    for (const char* object : {"stash@{0}:tracked.bin", "stash@{0}^3:new.bin"}) {
        SCOPED_TRACE(object);
        const std::string ours = repo.git({"cat-file", "-p", object});
        EXPECT_TRUE(ours.starts_with("version https://git-lfs.github.com/spec/v1\n")) << ours;
        EXPECT_EQ(ours, run_git(copy.path(), {"cat-file", "-p", object}));
    }
    // The reset writes HEAD's pointer; the command's LFS step puts the content in its place.
    EXPECT_EQ(read_file(repo.path() / "tracked.bin"), repo.git({"show", "HEAD:tracked.bin"}));

    auto popped = git::apply_stash(repo.path_text(), 0, git::StashApply::Pop);
    ASSERT_TRUE(popped.has_value()) << popped.error();
    // The pop writes the pointer, whose content the save kept in the store; the command's LFS
    // step then puts the content in its place.
    EXPECT_EQ(read_file(repo.path() / "tracked.bin"), pointer);
    const std::string oid = pointer.substr(pointer.find("sha256:") + 7, 64);
    EXPECT_TRUE(std::filesystem::exists(repo.path() / ".git/lfs/objects" / oid.substr(0, 2) /
                                        oid.substr(2, 2) / oid));
}

}  // namespace
}  // namespace morvik::test
