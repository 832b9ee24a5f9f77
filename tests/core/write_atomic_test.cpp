#include "core/write_atomic.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "core/clock.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;
using morvik::test::read_file;
using morvik::test::TempDir;
using morvik::test::write_file;
namespace fs = std::filesystem;

namespace {

// A rename that fails like a target held open by another program, `failures` times.
struct BusyRename {
    int failures = 0;
    int calls = 0;
    std::error_code operator()(const fs::path& from, const fs::path& to) {
        if (++calls <= failures) return std::make_error_code(std::errc::device_or_resource_busy);
        std::error_code error;
        fs::rename(from, to, error);
        return error;
    }
};

class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

}  // namespace

TEST(WriteAtomic, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    write_file(dir / "library.json", "old");
    write_file(dir / ".library.json.tmp", "a leftover of an earlier failed write");
    ASSERT_TRUE(write_atomic(dir / "library.json", "new content").has_value());
    EXPECT_EQ(read_file(dir / "library.json"), "new content");
    EXPECT_FALSE(fs::exists(dir / ".library.json.tmp"));
}

TEST(WriteAtomic, WritesABareNameThroughTheWorkingFolder) {
    TempDir dir;
    WorkingFolder here{dir.path()};
    std::vector<std::string> renamed;
    auto rename = [&](const fs::path& from, const fs::path& to) {
        renamed.push_back(from.string() + " -> " + to.string() + " holding " + read_file(from));
        return BusyRename{}(from, to);
    };
    ASSERT_TRUE(write_atomic("settings.json", "{}", rename).has_value());
    EXPECT_THAT(renamed, testing::ElementsAre("./.settings.json.tmp -> settings.json holding {}"));
    EXPECT_EQ(read_file(dir / "settings.json"), "{}");
}

TEST(WriteAtomic, RefusesATargetWithoutFileNameAndTouchesNothing) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    const fs::path targets[] = {dir / "sub" / "..", "/", ""};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.string());
        BusyRename rename;
        auto written = write_atomic(target, "x", std::ref(rename));
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), target.string() + " has no file name");
        EXPECT_EQ(rename.calls, 0);
    }
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteAtomic, RetriesABusyRenameAfterGrowingPauses) {
    TempDir dir;
    ManualClock clock;
    ClockOverride use{clock};
    BusyRename rename{.failures = 2};
    ASSERT_TRUE(write_atomic(dir / "known_hosts.json", "[]", std::ref(rename)).has_value());
    EXPECT_EQ(rename.calls, 3);
    EXPECT_EQ(clock.now().time_since_epoch(), std::chrono::milliseconds(20 + 40));
    EXPECT_EQ(read_file(dir / "known_hosts.json"), "[]");
    EXPECT_FALSE(fs::exists(dir / ".known_hosts.json.tmp"));
}

TEST(WriteAtomic, GivesUpAfterFiveRenamesAndRemovesTheTemporaryFile) {
    TempDir dir;
    write_file(dir / "library.json", "old");
    ManualClock clock;
    ClockOverride use{clock};
    BusyRename rename{.failures = 100};
    auto written = write_atomic(dir / "library.json", "new", std::ref(rename));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "could not rename " + (dir / ".library.json.tmp").string() + " to " +
                                   (dir / "library.json").string() + ": Device or resource busy");
    EXPECT_EQ(rename.calls, 5);
    EXPECT_EQ(clock.now().time_since_epoch(), std::chrono::milliseconds(300));
    EXPECT_EQ(read_file(dir / "library.json"), "old");
    EXPECT_FALSE(fs::exists(dir / ".library.json.tmp"));
}

TEST(WriteAtomic, NamesTheTemporaryFileWhenAStepFails) {
    TempDir dir;
    auto missing = write_atomic(dir / "missing" / "a.json", "content");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "could not create " + (dir / "missing" / ".a.json.tmp").string() +
                                   ": No such file or directory");

    // A file size limit makes the write itself fail, as a full disk does.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 3;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto too_big = write_atomic(dir / "big.json", "content");
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(too_big.has_value());
    EXPECT_EQ(too_big.error(), "could not write " + (dir / ".big.json.tmp").string() + ": File too large");
    EXPECT_FALSE(fs::exists(dir / "big.json"));
    EXPECT_FALSE(fs::exists(dir / ".big.json.tmp"));
}

TEST(WriteAtomic, NeverWritesThroughALinkPlantedAtTheTemporaryName) {
    TempDir dir;
    write_file(dir / "victim", "precious");
    fs::create_symlink(dir / "victim", dir / ".library.json.tmp");
    fs::create_symlink(dir / "absent", dir / ".settings.json.tmp");
    ASSERT_TRUE(write_atomic(dir / "library.json", "new").has_value());
    ASSERT_TRUE(write_atomic(dir / "settings.json", "{}").has_value());
    EXPECT_EQ(read_file(dir / "victim"), "precious");
    EXPECT_FALSE(fs::exists(dir / "absent"));
    EXPECT_EQ(read_file(dir / "library.json"), "new");
    EXPECT_FALSE(fs::is_symlink(dir / "library.json"));
}

TEST(WriteAtomic, StoredFilesAreTheUsersAloneAndAFileOfTheUsersKeepsItsMode) {
    TempDir dir;
    write_file(dir / "library.json", "old");
    fs::permissions(dir / "library.json", fs::perms::all);
    ASSERT_TRUE(write_atomic(dir / "library.json", "new").has_value());
    EXPECT_EQ(fs::status(dir / "library.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    write_file(dir / "run.sh", "old");
    fs::permissions(dir / "run.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(write_atomic(dir / "run.sh", "new", FileAccess::LikeTarget).has_value());
    EXPECT_EQ(fs::status(dir / "run.sh").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(write_atomic(dir / "new.txt", "new", FileAccess::LikeTarget).has_value());
    ::umask(mask);
    EXPECT_EQ(fs::status(dir / "new.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::others_read);
}

TEST(WriteAtomic, WritesEmptyContent) {
    TempDir dir;
    write_file(dir / "ignore", "*.o\n");
    ASSERT_TRUE(write_atomic(dir / "ignore", "").has_value());
    EXPECT_TRUE(fs::exists(dir / "ignore"));
    EXPECT_EQ(fs::file_size(dir / "ignore"), 0u);
}
