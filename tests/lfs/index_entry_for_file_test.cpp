/*
 * Builds an index entry from a file on disk and compares its fields with what lstat reports for
 * the same file, then tries a path that does not exist.
 */
#include "lfs/index_entry_for_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

TEST(IndexEntryForFile, TakesTheFilesStatDataAndKeepsABackslashInTheName) {
    TempDir work;
    write_file(work / "a\\b.bin", "content");
    // Leaves the access time alone and puts the modification time 100 seconds before 1970; the
    // entry is expected to hold 0 instead of a wrapped negative number.
    const struct timespec before_1970[2] = {{0, UTIME_OMIT}, {-100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (work / "a\\b.bin").c_str(), before_1970, 0), 0);
    git_oid blob{};
    blob.id[0] = 7;
    auto entry = lfs::index_entry_for_file(work.path(), "a\\b.bin", blob, std::nullopt);
    ASSERT_TRUE(entry.has_value()) << entry.error();
    struct stat info {};
    ASSERT_EQ(::lstat((work / "a\\b.bin").c_str(), &info), 0);
    const git_index_entry* e = entry->get();
    EXPECT_STREQ(e->path, "a\\b.bin");
    EXPECT_EQ(e->mtime.seconds, 0);
    EXPECT_EQ(e->ctime.seconds, static_cast<std::int32_t>(info.st_ctim.tv_sec));
    EXPECT_EQ(e->ino, static_cast<std::uint32_t>(info.st_ino));
    EXPECT_EQ(e->uid, info.st_uid);
    EXPECT_EQ(e->file_size, 7u);
    // No mode was passed in, so a plain file gets 100644.
    EXPECT_EQ(e->mode, 0100644u);
    EXPECT_TRUE(git_oid_equal(&e->id, &blob));
    // Passing a mode does not spare the file from being read: a missing one is still an error.
    EXPECT_EQ(lfs::index_entry_for_file(work.path(), "x.bin", blob, 0100755u).error(),
              "could not read x.bin: No such file or directory");
}

}  // namespace
}  // namespace morvik::test
