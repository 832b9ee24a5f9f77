// A disk that fills up under a write: the answer says what failed, as the system reported it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "git/changes/checkout.hpp"
#include "git/changes/stage.hpp"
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

// Bytes that do not compress, so the objects of a branch take as much room as its files.
std::string noise(std::uint32_t seed, std::size_t size) {
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>('a' + (seed >> 24) % 26);
    }
    return bytes;
}

// A checkout that ran out of room, tried again once there is room: the files the failed attempt
// half wrote are its own, not the user's changes, and the retry switches as git's does.
TEST(FullDisk, ACheckoutTriedAgainAfterTheDiskFilledUpSwitches) {
    test::TempDir dir;
    SmallDisk disk{dir / "disk", 16};
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs the right to mount";
    const fs::path repo = dir / "disk" / "repo";
    test::run_git(dir / "disk", {"init", "-q", "-b", "main", repo.string()});
    for (int i = 0; i < 100; ++i) test::write_file(repo / fmt::format("f{:03}.txt", i), "small\n");
    test::run_git(repo, {"add", "-A"});
    test::run_git(repo, {"commit", "-q", "-m", "small"});
    test::run_git(repo, {"switch", "-q", "-c", "big"});
    for (int i = 0; i < 100; ++i) test::write_file(repo / fmt::format("f{:03}.txt", i), noise(i, 40000));
    for (int i = 0; i < 20; ++i)
        test::write_file(repo / fmt::format("new{:02}.txt", i), noise(500 + i, 40000));
    test::run_git(repo, {"add", "-A"});
    test::run_git(repo, {"commit", "-q", "-m", "big"});
    test::run_git(repo, {"switch", "-q", "main"});
    test::run_git(repo, {"gc", "-q"});

    disk.fill();
    auto failed = checkout_target(repo.string(), BranchTarget{"big"});
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().find("No space left on device"), std::string::npos) << failed.error();
    disk.free_filler();

    auto retried = checkout_target(repo.string(), BranchTarget{"big"});
    ASSERT_TRUE(retried.has_value()) << retried.error().substr(0, 400);
    EXPECT_EQ(test::run_git(repo, {"status", "--porcelain"}), "");
    EXPECT_EQ(test::run_git(repo, {"rev-parse", "--abbrev-ref", "HEAD"}), "big\n");
}

}  // namespace
}  // namespace morvik::git
