// A reference that is a FIFO: libgit2 opens it and would wait for a writer for ever. On a watched
// thread each open is interrupted after a second, and libgit2 reads the branch as unreadable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>

#include "core/waiting_calls.hpp"
#include "git/snapshot.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

TEST(WaitingOpen, AFifoReferenceIsPassedOverInsteadOfHoldingTheThread) {
    auto repo = test::TempRepo::with_commits(1);
    const fs::path branch = repo.path() / ".git" / "refs" / "heads" / "main";
    fs::remove(branch);
    ASSERT_EQ(::mkfifo(branch.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] {
        WatchedThread watched;
        return snapshot_repository(repo.path_text(), nullptr);
    });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "still waiting";
    auto snapshot = reading.get();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    EXPECT_EQ(snapshot->head, std::nullopt) << "HEAD's branch could not be read";
}

}  // namespace
}  // namespace morvik::git
