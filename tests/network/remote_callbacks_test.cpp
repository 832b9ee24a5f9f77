// The progress and push-status callbacks an operation can add to its callback set.
#include "network/remote_callbacks.hpp"

#include <gtest/gtest.h>

namespace morvik::test {
namespace {

std::unique_ptr<network::RemoteCallbacks> empty_set() {
    return network::build_remote_callbacks({}, sshtrust::KnownHosts{}, {}, {});
}

TEST(TransferProgress, ReportsEachWholePercentageOnce) {
    auto set = empty_set();
    std::vector<std::string> texts;
    set->report_transfer_progress([&](const std::string& text) { texts.push_back(text); });
    git_remote_callbacks raw = set->callbacks();
    ASSERT_NE(raw.transfer_progress, nullptr);
    const std::pair<unsigned int, unsigned int> calls[] = {{0, 0},   {0, 300}, {1, 300},
                                                           {2, 300}, {3, 300}, {300, 300}};
    for (auto [received, total] : calls) {
        git_indexer_progress stats{};
        stats.received_objects = received;
        stats.total_objects = total;
        EXPECT_EQ(raw.transfer_progress(&stats, raw.payload), 0);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Receiving objects: 0% (0/0)", "Receiving objects: 1% (3/300)",
                                               "Receiving objects: 100% (300/300)"}));
    // Without a sink the transfer goes on, unreported.
    auto quiet = empty_set();
    git_remote_callbacks quiet_raw = quiet->callbacks();
    git_indexer_progress stats{};
    EXPECT_EQ(quiet_raw.transfer_progress(&stats, quiet_raw.payload), 0);
}

TEST(PushStatus, KeepsTheLastRejection) {
    auto set = empty_set();
    set->collect_push_status();
    git_remote_callbacks raw = set->callbacks();
    ASSERT_NE(raw.push_update_reference, nullptr);
    EXPECT_EQ(raw.push_update_reference("refs/heads/a", "non-fast-forward", raw.payload), 0);
    EXPECT_EQ(raw.push_update_reference("refs/heads/b", "hook declined", raw.payload), 0);
    EXPECT_EQ(raw.push_update_reference("refs/heads/c", nullptr, raw.payload), 0);
    EXPECT_EQ(set->push_status(), std::optional<std::string>{"hook declined"});
    EXPECT_EQ(empty_set()->callbacks().push_update_reference, nullptr);
}

}  // namespace
}  // namespace morvik::test
