/*
 * Checks where the object store lies, how content is filed under its SHA-256 digest and what
 * counts as present. Writing gives back a pointer of digest and size; the digest leads to the
 * path, and the size is then held against the file found there. Content passes through a tmp
 * folder, which must be empty again after success and failure alike.
 */
#include "lfs/object_store.hpp"

#include <gtest/gtest.h>

#include "lfs_fixture.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// The digest of zero bytes, which storing an empty string must give.
const std::string empty_oid = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A missing folder counts as 0, so a 0 alone doesn't show that the folder exists.
std::size_t files_in(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

TEST(LfsStoreFolder, IsInTheCommonGitFolderSharedByLinkedWorktrees) {
    TempRepo repo = TempRepo::with_commits(1);
    repo.git({"worktree", "add", "-q", "-b", "side", (repo.path().parent_path() / "side").string()});
    auto main = open_or_die(repo.path());
    auto linked = open_or_die(repo.path().parent_path() / "side");
    // Both sides are made canonical, so a link in the temporary folder's own path can't make them
    // differ.
    auto expected = fs::canonical(repo.path() / ".git") / "lfs";
    EXPECT_EQ(fs::weakly_canonical(lfs::lfs_store_folder(main.get())), expected);
    EXPECT_EQ(fs::weakly_canonical(lfs::lfs_store_folder(linked.get())), expected);
}

TEST(LfsStoreFolder, FollowsLfsStorageRelativeOrAbsolute) {
    TempRepo repo = TempRepo::with_commits(1);
    TempDir elsewhere;
    // A relative value is taken from the .git folder, not from the work tree.
    repo.git({"config", "lfs.storage", "objects-here"});
    auto relative = open_or_die(repo.path());
    EXPECT_EQ(fs::weakly_canonical(lfs::lfs_store_folder(relative.get())),
              fs::canonical(repo.path() / ".git") / "objects-here");
    repo.git({"config", "lfs.storage", elsewhere.path().string()});
    // Opened afresh after the setting changed, so that this handle sees the new value.
    auto absolute = open_or_die(repo.path());
    EXPECT_EQ(lfs::lfs_store_folder(absolute.get()), elsewhere.path());
}

TEST(ObjectStore, WritesAnObjectOnceUnderItsDigest) {
    TempDir store;
    auto empty = lfs::store_bytes(store.path(), "");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, (lfs::LfsPointer{empty_oid, 0}));
    // The first two pairs of hex digits, e3 and b0, become folders; the file name keeps the whole
    // digest.
    EXPECT_EQ(lfs::object_path(store.path(), empty_oid), store.path() / "objects" / "e3" / "b0" / empty_oid);
    EXPECT_TRUE(lfs::object_in_store(store.path(), *empty));

    auto first = lfs::store_bytes(store.path(), "hello\n");
    auto second = lfs::store_bytes(store.path(), "hello\n");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(first->oid, "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03");
    EXPECT_EQ(read_file(lfs::object_path(store.path(), first->oid)), "hello\n");
    EXPECT_EQ(files_in(store.path() / "tmp"), 0u);
}

TEST(ObjectStore, AWrongLengthOrAFolderIsAbsentAndReplacedByTheNextWrite) {
    TempDir store;
    // The size is 6, but the file written below holds 13 bytes, so it doesn't count as the object.
    lfs::LfsPointer pointer{"5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03", 6};
    auto path = lfs::object_path(store.path(), pointer.oid);
    write_file(path, "hello, world\n");
    EXPECT_FALSE(lfs::object_in_store(store.path(), pointer));
    ASSERT_TRUE(lfs::store_bytes(store.path(), "hello\n").has_value());
    EXPECT_EQ(read_file(path), "hello\n");

    fs::remove(path);
    fs::create_directories(path);
    EXPECT_FALSE(lfs::object_in_store(store.path(), pointer));
}

TEST(ObjectStore, AReadErrorLeavesNoTemporaryFile) {
    TempDir store;
    int calls = 0;
    // The first call hands over one byte and the second fails, so the error comes after content
    // has started to arrive.
    lfs::ByteSource failing = [&](std::span<char> into) -> lfs::IoResult<std::size_t> {
        if (calls++ == 0) {
            into[0] = 'x';
            return 1;
        }
        return std::unexpected(std::make_error_code(std::errc::io_error));
    };
    auto written = lfs::write_object_temp(store.path(), failing);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), std::make_error_code(std::errc::io_error));
    // The folder's existence shows that the write got as far as making it, which gives the count
    // of 0 below its meaning.
    EXPECT_TRUE(fs::is_directory(store.path() / "tmp"));
    EXPECT_EQ(files_in(store.path() / "tmp"), 0u);
}

TEST(ObjectStore, CopiesAnObjectOverADestination) {
    TempDir store;
    auto pointer = lfs::store_bytes(store.path(), content_of(70000));
    ASSERT_TRUE(pointer.has_value());
    write_file(store / "out", "a stub");
    ASSERT_TRUE(lfs::copy_object_to(store.path(), *pointer, store / "out").has_value());
    EXPECT_EQ(read_file(store / "out"), content_of(70000));
    lfs::LfsPointer missing{std::string(64, '0'), 1};
    EXPECT_FALSE(lfs::copy_object_to(store.path(), missing, store / "out").has_value());
}

}  // namespace
}  // namespace morvik::test
