// A file libgit2 reads that is a FIFO: libgit2 opens it and would wait for a writer for ever. On a
// watched thread each open is interrupted after a second, and libgit2 reads the file as
// unreadable; the snapshot, which lists every reference, looks at their kinds first and names a
// FIFO reference at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>

#include "core/waiting_calls.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/snapshot/snapshot.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

TEST(WaitingOpen, AFifoIgnoreFileIsPassedOverInsteadOfHoldingTheThread) {
    auto repo = test::TempRepo::with_fifo_ignore_files();
    auto reading = std::async(std::launch::async, [&] {
        WatchedThread watched;
        return repo_status(repo.path_text());
    });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "still waiting";
    auto status = reading.get();
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_EQ(status->current_branch, "main");
}

// git names the file too ("unable to read" it); HEAD null would say the repository has no commits.
TEST(WaitingOpen, TheSnapshotNamesAFifoReferenceAtOnce) {
    auto repo = test::TempRepo::with_commits(1);
    const fs::path branch = repo.path() / ".git" / "refs" / "heads" / "waiting";
    ASSERT_EQ(::mkfifo(branch.c_str(), 0600), 0);
    auto reading =
        std::async(std::launch::async, [&] { return snapshot_repository(repo.path_text(), nullptr); });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "still waiting";
    auto snapshot = reading.get();
    ASSERT_FALSE(snapshot.has_value());
    EXPECT_EQ(snapshot.error(),
              "could not open " + repo.path_text() + ": " + branch.string() + " is not a regular file");
}

}  // namespace
}  // namespace morvik::git
