// A disk that fills up under a write: the answer says what failed, as the system reported it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "git/stage.hpp"
#include "support/run_program.hpp"
#include "support/small_disk.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

using test::SmallDisk;

TEST(FullDisk, StagingSaysTheDiskIsFull) {
    test::TempDir dir;
    SmallDisk disk{dir / "disk"};
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs the right to mount";
    const fs::path repo = dir / "disk" / "repo";
    test::run_git(dir / "disk", {"init", "-q", "-b", "main", repo.string()});
    std::ofstream(repo / "a.txt") << "a\n";
    test::run_git(repo, {"add", "a.txt"});
    std::ofstream(repo / "same.txt") << "a\n";  // stored already: only the index is written
    {
        std::ofstream big(repo / "big.txt", std::ios::binary);
        for (int i = 0; i < 150000; ++i) big << i * 7919 << ',';
    }
    disk.fill();
    for (const char* file : {"same.txt", "big.txt"}) {
        SCOPED_TRACE(file);
        auto staged = stage(repo.string(), {file}, no_clean_filter());
        ASSERT_FALSE(staged.has_value());
        EXPECT_NE(staged.error().find("No space left on device"), std::string::npos) << staged.error();
    }
}

}  // namespace
}  // namespace morvik::git
