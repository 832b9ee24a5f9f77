/*
 * Checks that the app's data folder is found and made on the real file system, in temporary
 * folders. A folder comes either from the environment, as a folder below XDG_DATA_HOME, or from a
 * path given by the caller, which is used as it stands. Failures come back as error texts that
 * name the path and the cause.
 */
#include "app/app_data_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.hpp"

using namespace morvik;
namespace fs = std::filesystem;

namespace {

// Keeps the setuid, setgid and sticky bits along with the permissions. A failed stat gives 0,
// which matches none of the modes expected here.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace

TEST(AppDataFolder, MakesThePerUserFolderPrivate) {
    test::TempDir temp;
    setenv("XDG_DATA_HOME", (temp / "share").c_str(), 1);
    auto folder = app::app_data_folder();
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(*folder, temp / "share" / "dev.brisvandell.morvik");
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(mode_of(*folder), 0700u);
    // The parent was missing too, and a folder made on the way gets the same private mode.
    EXPECT_EQ(mode_of(temp / "share"), 0700u);
    EXPECT_EQ(app::app_data_folder(), folder);  // an existing folder is fine
}

TEST(AppDataFolder, TakesTheDataDirArgumentUnchanged) {
    test::TempDir temp;
    const auto wanted = temp / "a" / "b";
    auto folder = app::data_folder_for(wanted);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(*folder, wanted);
    EXPECT_TRUE(fs::is_directory(wanted));

    // 0755 differs from the 0700 of a new folder, so a changed mode would show.
    fs::permissions(temp.path(), fs::perms(0755));
    EXPECT_EQ(app::data_folder_for(temp.path()), temp.path());
    EXPECT_EQ(mode_of(temp.path()), 0755u);  // an existing folder keeps its mode
}

TEST(AppDataFolder, SaysWhyThereIsNoFolder) {
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    auto folder = app::data_folder_for(std::nullopt);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(),
              "no app data directory: neither XDG_DATA_HOME nor HOME names an absolute folder");
}

TEST(AppDataFolder, SaysWhyTheFolderCannotBeMade) {
    test::TempDir temp;
    test::write_file(temp / "file", "x");
    const auto wanted = temp / "file" / "data";
    auto folder = app::data_folder_for(wanted);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), "could not create " + wanted.string() + ": Not a directory");

    // An existing path is fine only when it is a folder.
    auto over_file = app::data_folder_for(temp / "file");
    ASSERT_FALSE(over_file.has_value());
    EXPECT_EQ(over_file.error(), "could not create " + (temp / "file").string() + ": File exists");
}

TEST(AppDataFolder, TwoConcurrentCreationsBothSucceed) {
    test::TempDir temp;
    const auto wanted = temp / "x" / "y" / "z";
    // Three levels are missing, so either thread can find a folder the other has just made. The
    // join comes before second is read, because the other thread writes it without a lock.
    Result<fs::path> first, second;
    std::thread other([&] { second = app::data_folder_for(wanted); });
    first = app::data_folder_for(wanted);
    other.join();
    EXPECT_EQ(first, wanted);
    EXPECT_EQ(second, wanted);
}
