/*
 * Takes stamps of a clone before and after a fetch and compares them: equal when nothing came,
 * different when a branch did. A second test gives fixed times to the check that decides whether
 * stamps are old enough to rely on.
 */
#include "git/cache/reference_stamps.hpp"

#include <gtest/gtest.h>

#include "git/base/handles.hpp"
#include "git/clone_fixture.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

using test::Clone;

// libgit2's fetch of origin, as the fetch jobs run it.
void fetch_origin(git_repository* repo) {
    git_remote* raw = nullptr;
    ASSERT_EQ(git_remote_lookup(&raw, repo, "origin"), 0);
    Remote remote{raw};
    ASSERT_EQ(git_remote_fetch(remote.get(), nullptr, nullptr, nullptr), 0);
}

// Opens the repository anew for each snapshot, apart from the opening that fetches; a failed
// opening is recorded and gives an empty list.
std::vector<FileStamp> stamps_of(const Clone& clone) {
    auto repo = open_repo_at(clone.path());
    EXPECT_TRUE(repo.has_value());
    return repo ? take_stamps(stamp_plan_of(repo->get(), clone.path())) : std::vector<FileStamp>{};
}

// A fetch that finds nothing new leaves its snapshot standing; one that brings a branch does not.
TEST(ReferenceStamps, StandStillThroughAFetchThatFindsNothing) {
    Clone clone(2);
    auto repo = open_repo_at(clone.path());
    ASSERT_TRUE(repo);
    auto before = stamps_of(clone);
    fetch_origin(repo->get());
    EXPECT_EQ(stamps_of(clone), before);

    clone.git({"push", "-q", "origin", "main:refs/heads/more"});
    // The push already recorded origin/more in the clone, so it is deleted to give the fetch
    // something to bring. The snapshot is taken again afterwards, because these commands change
    // references themselves.
    clone.git({"update-ref", "-d", "refs/remotes/origin/more"});
    before = stamps_of(clone);
    fetch_origin(repo->get());
    EXPECT_NE(stamps_of(clone), before);
}

TEST(ReferenceStamps, SettleOnlyOnceTheirFilesAreOlderThanAClockStep) {
    std::vector<FileStamp> stamps{{"a", true, 1, 2, 3, 0, 0, 1'000'000'000'000'000'000}, {"b"}};
    auto at = [](std::int64_t ns) {
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns)));
    };
    // The same instant and one second later are too early; two seconds and one nanosecond is
    // enough. The entry with only a name does not hold this back.
    EXPECT_FALSE(stamps_are_settled(stamps, at(1'000'000'000'000'000'000)));
    EXPECT_FALSE(stamps_are_settled(stamps, at(1'000'000'001'000'000'000)));
    EXPECT_TRUE(stamps_are_settled(stamps, at(1'000'000'002'000'000'001)));
}

}  // namespace
}  // namespace morvik::git
