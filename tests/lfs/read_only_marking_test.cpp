/*
 * Checks which work tree files become read-only. The pass combines the committed attributes, the
 * files of HEAD and the cached locks: a lockable file loses its write bits unless the user holds
 * its lock, and gets them back once the user does. The cache must therefore be written before each
 * pass. Links and folders without a usable repository are left alone.
 */
#include "lfs/read_only_marking.hpp"

#include <gtest/gtest.h>

#include "lfs/lock_cache.hpp"
#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// Replaces the whole cache, so locks from an earlier call are gone. The repository handle is a
// temporary that lives until the writer returns.
void hold_locks(const TempRepo& repo, std::vector<lfs::Lock> locks) {
    lfs::lfs_cache_file_writer(open_or_die(repo.path()).get(), std::move(locks));
}

TEST(ProtectLockableFiles, MarksLockableFilesOfHeadReadOnlyUnlessTheUserHoldsTheLock) {
    // The last matching line decides: top.psd has a value, not the bare attribute.
    TempRepo repo =
        lfs_repo("*.bin filter=lfs -text\n*.psd lockable=true\nart/*.psd lockable\nart/*.bin lockable\n");
    repo.git({"config", "lfs.setlockablereadonly", "false"});  // git-lfs's own hooks would mark them
    repo.write("art/a.psd", "a");
    repo.write("art/b.psd", "b");
    repo.write("art/run.psd", "r");
    repo.write("art/Art.psd", "A");
    repo.write("top.psd", "not below art");
    repo.write("art/notes.txt", "n");
    repo.write("art/big.bin", content_of(4000));
    // Set before the file is added, so the commit records it as executable; 755 then becomes 555,
    // losing only the write bits.
    fs::permissions(repo.path() / "art/run.psd", fs::perms(0755));
    repo.git({"add", "art/a.psd", "art/b.psd", "art/run.psd", "art/Art.psd", "top.psd", "art/notes.txt"});
    stage_lfs(repo.path(), {"art/big.bin"});
    repo.git({"commit", "-q", "-m", "art"});
    repo.write("art/untracked.psd", "u");
    // Starts read-only although the user holds its lock, so the pass has to give the write bit
    // back.
    fs::permissions(repo.path() / "art/b.psd", fs::perms(0444));
    // a.psd is held by someone else and stays read-only. The third lock differs from art/Art.psd
    // in case and so doesn't free it.
    hold_locks(repo, {{"1", "art/b.psd", "me", "", true},
                      {"2", "art/a.psd", "them", "", false},
                      {"3", "art/art.psd", "me", "", true}});

    lfs::protect_lockable_files(repo.path_text());
    const struct {
        std::string path, mode;
    } expected[] = {
        {"art/a.psd", "444"},   {"art/b.psd", "644"}, {"art/run.psd", "555"},   {"art/Art.psd", "444"},
        {"art/big.bin", "444"}, {"top.psd", "644"},   {"art/notes.txt", "644"}, {"art/untracked.psd", "644"},
    };
    for (const auto& e : expected) EXPECT_EQ(mode_text(repo.path() / e.path), e.mode) << e.path;
    // The mode changes must not show up as edits; only the untracked file is reported.
    EXPECT_EQ(unstaged_paths(repo.path()), std::vector<std::string>{"art/untracked.psd"});
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? art/untracked.psd\n");

    // b.psd is missing from the new cache and a.psd is now the user's, so the two swap modes.
    hold_locks(repo, {{"2", "art/a.psd", "me", "", true}});
    lfs::protect_lockable_files(repo.path_text());
    EXPECT_EQ(mode_text(repo.path() / "art/a.psd"), "644");
    EXPECT_EQ(mode_text(repo.path() / "art/b.psd"), "444");
}

TEST(ProtectLockableFiles, LeavesALinkedFileOutsideTheWorkTreeAlone) {
    TempDir outside;
    write_file(outside / "target.psd", "outside");
    fs::permissions(outside / "target.psd", fs::perms(0644));
    TempRepo repo = TempRepo::empty();
    repo.write(".gitattributes", "*.psd lockable\nlinked/** lockable\n");
    // Changing a mode follows links, so a pass that took this for a plain file would alter the
    // target outside.
    fs::create_symlink(outside / "target.psd", repo.path() / "link.psd");
    repo.commit_all("a committed link");
    fs::create_directory_symlink(outside.path(), repo.path() / "linked");
    repo.git({"add", "-f", "linked"});
    repo.git({"commit", "-q", "-m", "a linked folder"});
    // A folder of HEAD replaced by a link in the work tree must not lead the pass outside either.
    repo.write("dir/inner.psd", "in");
    repo.commit_all("a folder");
    // HEAD still has dir/inner.psd as a file, but after the swap that path leads to
    // outside/inner.psd.
    fs::remove_all(repo.path() / "dir");
    fs::create_directory_symlink(outside.path(), repo.path() / "dir");
    write_file(outside / "inner.psd", "outside too");
    fs::permissions(outside / "inner.psd", fs::perms(0644));

    lfs::protect_lockable_files(repo.path_text());
    EXPECT_EQ(mode_text(outside / "target.psd"), "644");
    EXPECT_EQ(mode_text(outside / "inner.psd"), "644");
}

TEST(ProtectLockableFiles, DoesNothingWithoutACommittedMentionOfLockable) {
    TempRepo repo = TempRepo::with_commits(1);
    repo.write(".gitattributes", "*.txt lockable\n");  // not committed
    lfs::protect_lockable_files(repo.path_text());
    EXPECT_EQ(mode_text(repo.path() / "file1.txt"), "644");
    // An empty repository has no commit to read and a bare one no work tree; the calls only have
    // to return.
    for (const auto& folder : {TempRepo::empty(), TempRepo::bare()})
        lfs::protect_lockable_files(folder.path_text());
    TempDir not_a_repo;
    lfs::protect_lockable_files(not_a_repo.path().string());
}

}  // namespace
}  // namespace morvik::test
