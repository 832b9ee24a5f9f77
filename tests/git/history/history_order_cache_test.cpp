#include "git/history/history_order_cache.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvik::git {
namespace {

// A sorted history of `commits` commits in a line.
std::shared_ptr<const HistoryOrder> line_of(std::uint32_t commits) {
    auto order = std::make_shared<HistoryOrder>();
    for (std::uint32_t i = 0; i < commits; ++i) {
        git_oid id{};
        id.id[0] = static_cast<unsigned char>(i);
        order->ids.push_back(id);
        order->times.push_back(commits - i);
        if (i + 1 < commits) order->parents.push_back(i + 1);
        order->parent_starts.push_back(static_cast<std::uint32_t>(order->parents.size()));
    }
    return order;
}

HistoryKey key_of(const std::string& repository) {
    return {repository, {}, {}, ""};
}

// The histories are bounded by the bytes they hold across repositories, not by their number: a
// large one sends out the least recently used, and one past the whole budget is not kept.
TEST(HistoryOrderCache, KeepsHistoriesByTheirBytesTheLeastRecentlyUsedGoingFirst) {
    auto small = line_of(1000);
    std::size_t one = HistoryOrderCache::bytes_of(key_of("/a"), *small);
    HistoryOrderCache cache(3 * one + one / 2);
    for (const char* name : {"/a", "/b", "/c"}) cache.keep(key_of(name), line_of(1000));
    EXPECT_TRUE(cache.find(key_of("/a")).same) << "three fit";
    cache.keep(key_of("/d"), line_of(1000));
    EXPECT_FALSE(cache.find(key_of("/b")).same) << "the least recently used goes first";
    EXPECT_TRUE(cache.find(key_of("/a")).same);
    EXPECT_TRUE(cache.find(key_of("/c")).same);
    EXPECT_TRUE(cache.find(key_of("/d")).same);
    cache.keep(key_of("/e"), line_of(2000));
    EXPECT_FALSE(cache.find(key_of("/a")).same) << "a larger one takes the room of two";
    EXPECT_TRUE(cache.find(key_of("/e")).same);
    cache.keep(key_of("/f"), line_of(4000));
    EXPECT_FALSE(cache.find(key_of("/f")).same) << "one past the budget is not kept";
    EXPECT_TRUE(cache.find(key_of("/e")).same);
}

}  // namespace
}  // namespace morvik::git
