/*
 * Turns work tree files into LFS pointers and checks both ends of the result: the bytes that go
 * into the index and the object kept in the store. The first tests call the conversion directly
 * and count stored objects after each call. The later ones stage through the whole path and let
 * git and git-lfs judge the outcome, including file modes, a clean status and a store moved by
 * configuration.
 */
#include "lfs/clean_to_pointer.hpp"

#include <gtest/gtest.h>

#include "lfs/lfs_pointer.hpp"
#include "lfs/object_store.hpp"
#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// A store without an objects folder counts as 0: opening the iterator sets the error, and the loop
// never starts.
std::size_t objects_in(const fs::path& store) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(store / "objects", error); !error && it != fs::end(it);
         ++it)
        if (it->is_regular_file()) ++count;
    return count;
}

TEST(CleanToPointer, StoresContentAndStagesItsPointerButLeavesEmptyFilesAndStubsAlone) {
    TempRepo repo = lfs_repo();
    auto git_repo = open_or_die(repo.path());
    auto store = lfs::lfs_store_folder(git_repo.get());
    const std::string stub = lfs::format_pointer({std::string(64, 'b'), 99});
    // This starts with a valid pointer but goes on for 2000 more bytes, so it must be stored as
    // content and not be taken for a stub.
    const std::string prefixed = stub + content_of(2000);
    const struct {
        std::string name, content;
        bool stored;  // else the content itself is staged
    } cases[] = {
        {"empty", "", false},
        {"stub", stub, false},
        {"ten bytes", "0123456789", true},
        {"1024 bytes", content_of(1024), true},
        {"1025 bytes", content_of(1025), true},
        {"begins with a pointer", prefixed, true},
    };
    // Counts the objects expected so far. The contents to be stored all differ, so over the six
    // cases it reads 0, 0, 1, 2, 3, 4.
    std::size_t stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.write("f.bin", c.content);
        auto bytes = lfs::clean_to_pointer(git_repo.get(), repo.path(), "f.bin");
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        if (!c.stored) {
            EXPECT_EQ(*bytes, c.content);
            // Content that is staged as it is must add nothing to the store.
            EXPECT_EQ(objects_in(store), stored);
            continue;
        }
        auto pointer = lfs::parse_pointer(*bytes);
        ASSERT_TRUE(pointer.has_value()) << *bytes;
        EXPECT_EQ(pointer->size, c.content.size());
        EXPECT_EQ(read_file(lfs::object_path(store, pointer->oid)), c.content);
        EXPECT_EQ(objects_in(store), ++stored);
        // The same content has the same oid, so a second call returns the same pointer and the
        // object count stays put.
        EXPECT_EQ(lfs::clean_to_pointer(git_repo.get(), repo.path(), "f.bin"), *bytes);  // written once
        EXPECT_EQ(objects_in(store), stored);
    }
}

TEST(CleanToPointer, NamesThePathAsGivenInItsErrors) {
    TempRepo repo = lfs_repo();
    auto git_repo = open_or_die(repo.path());
    EXPECT_EQ(lfs::clean_to_pointer(git_repo.get(), repo.path(), "no/such.bin").error(),
              "could not read no/such.bin: No such file or directory");
    repo.write("big.bin", content_of(5000));
    // A plain file in place of the tmp folder makes creating anything below it fail, while big.bin
    // itself can still be read. The error therefore comes from the store and not from the source
    // file.
    fs::remove_all(repo.path() / ".git/lfs/tmp");
    repo.write(".git/lfs/tmp", "a file where the folder should be");
    EXPECT_EQ(lfs::clean_to_pointer(git_repo.get(), repo.path(), "big.bin").error(),
              "could not keep big.bin in the LFS store: Not a directory");
}

TEST(StageLfsFile, StagesAPointerGitLfsAcceptsAndLeavesTheWorkTreeClean) {
    TempRepo repo = lfs_repo();
    const std::string content = content_of(3 * 1024 * 1024);
    repo.write("media/big.bin", content);
    stage_lfs(repo.path(), {"media/big.bin"});

    // The leading colon names the blob in the index, so this is what was really staged and not the
    // work tree file.
    repo.write("staged.ptr", repo.git({"cat-file", "blob", ":media/big.bin"}));
    repo.git({"lfs", "pointer", "--check", "--file", "staged.ptr"});
    auto pointer = lfs::parse_pointer(read_file(repo.path() / "staged.ptr"));
    ASSERT_TRUE(pointer.has_value());
    // The helper file has to go before the status check below, which would list it as untracked.
    fs::remove(repo.path() / "staged.ptr");
    // Objects are spread over two folder levels: an oid that begins with "abcd" lies in ab/cd
    // under its full name.
    EXPECT_EQ(read_file(repo.path() / ".git/lfs/objects" / pointer->oid.substr(0, 2) /
                        pointer->oid.substr(2, 2) / pointer->oid),
              content);
    // The index holds a short pointer and the work tree 3 MiB, yet git must see no difference
    // between them.
    EXPECT_EQ(unstaged_paths(repo.path()), std::vector<std::string>{});
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "A  media/big.bin\n");
    EXPECT_EQ(repo.git({"ls-files", "-s", "media/big.bin"}).substr(0, 7), "100644 ");

    repo.git({"commit", "-q", "-m", "big"});
    // The asterisk is how git-lfs shows that the work tree has the full content; a bare pointer
    // would get a minus sign.
    EXPECT_EQ(repo.git({"lfs", "ls-files", "--long"}), pointer->oid + " * media/big.bin\n");
    repo.git({"lfs", "fsck"});
}

TEST(StageLfsFile, GivesANewExecutableFileTheExecutableModeWhenFileModeIsOn) {
    TempRepo repo = lfs_repo();
    repo.write("run.bin", content_of(2000));
    fs::permissions(repo.path() / "run.bin", fs::perms::owner_exec, fs::perm_options::add);
    stage_lfs(repo.path(), {"run.bin"});
    EXPECT_EQ(repo.git({"ls-files", "-s", "run.bin"}).substr(0, 7), "100755 ");
    EXPECT_EQ(unstaged_paths(repo.path()), std::vector<std::string>{});

    // With core.filemode off git does not trust the executable bit on disk, so the same
    // permissions now give 100644 for a new file.
    repo.git({"config", "core.filemode", "false"});
    repo.write("other.bin", content_of(2000, 'q'));
    fs::permissions(repo.path() / "other.bin", fs::perms::owner_exec, fs::perm_options::add);
    stage_lfs(repo.path(), {"other.bin"});
    EXPECT_EQ(repo.git({"ls-files", "-s", "other.bin"}).substr(0, 7), "100644 ");
}

TEST(StageLfsFile, ALinkedWorktreeAndLfsStorageUseTheSharedStore) {
    TempRepo repo = lfs_repo();
    TempDir elsewhere;
    auto side = repo.path().parent_path() / "side";
    repo.git({"worktree", "add", "-q", "-b", "side", side.string()});
    // Set from the linked worktree, but written to the configuration it shares with the main one.
    run_git(side, {"config", "lfs.storage", elsewhere.path().string()});
    write_file(side / "a.bin", content_of(4000));
    stage_lfs(side, {"a.bin"});
    run_git(side, {"commit", "-q", "-m", "a"});
    // The object lands directly under the configured folder, in its objects subfolder, and not in
    // .git/lfs.
    EXPECT_EQ(objects_in(elsewhere.path()), 1u);
    run_git(side, {"lfs", "fsck"});
    EXPECT_EQ(unstaged_paths(side), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvik::test
