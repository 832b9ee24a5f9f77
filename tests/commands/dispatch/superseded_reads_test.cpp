/*
 * Checks when a running read is told to stop because a later one replaces it. Reads are grouped by
 * repository and kind, and within a group a different question stops the earlier reads.
 */
#include "commands/dispatch/superseded_reads.hpp"

#include <gtest/gtest.h>

namespace morvik::commands {
namespace {

TEST(SupersededReads, ANewerReadAskingForSomethingElseStopsTheOnesBeforeIt) {
    SupersededReads reads;
    auto first = reads.begin("/r", ReadKind::CommitContext, "a");
    auto again = reads.begin("/r", ReadKind::CommitContext, "a");  // the same question: both stand
    auto filter = reads.begin("/r", ReadKind::LogFilter, "x");
    auto elsewhere = reads.begin("/other", ReadKind::CommitContext, "b");
    EXPECT_FALSE(first.stop().stop_requested());
    // Asks b where the two earlier reads asked a, so both of them are stopped, not just the
    // latest.
    auto newer = reads.begin("/r", ReadKind::CommitContext, "b");
    EXPECT_TRUE(first.stop().stop_requested());
    EXPECT_TRUE(again.stop().stop_requested());
    EXPECT_FALSE(newer.stop().stop_requested());
    EXPECT_FALSE(filter.stop().stop_requested()) << "another kind";
    EXPECT_FALSE(elsewhere.stop().stop_requested()) << "another repository";

    // Stops even the newest read, without another one taking its place.
    reads.stop_all("/r", ReadKind::CommitContext);
    EXPECT_TRUE(newer.stop().stop_requested());
    EXPECT_FALSE(filter.stop().stop_requested());
    EXPECT_FALSE(elsewhere.stop().stop_requested());
}

TEST(SupersededReads, AFinishedReadIsNoLongerStopped) {
    SupersededReads reads;
    // A copied stop_source shares its state with the one it came from, so the stop can still be
    // looked at after the read's handle is gone.
    std::stop_source kept;
    {
        auto done = reads.begin("/r", ReadKind::LogFilter, "x");
        kept = done.stop();
    }
    // y differs from x, so the first read would be stopped if it were still listed; the end of its
    // handle's scope took it off.
    auto next = reads.begin("/r", ReadKind::LogFilter, "y");
    EXPECT_FALSE(kept.stop_requested());
    EXPECT_FALSE(next.stop().stop_requested());
}

}  // namespace
}  // namespace morvik::commands
