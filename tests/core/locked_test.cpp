#include "core/locked.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using morvik::Locked;

TEST(Locked, GivesTheValueAndKeepsChanges) {
    Locked<int> store{"library", 1};
    {
        auto guard = store.lock();
        ASSERT_TRUE(guard.has_value());
        **guard = 2;
    }
    EXPECT_EQ(**store.lock(), 2);
}

TEST(Locked, IsPoisonedWhenAGuardIsDroppedDuringUnwinding) {
    Locked<int> store{"library", 1};
    try {
        auto guard = store.lock();
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    auto again = store.lock();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "library lock poisoned");
}

TEST(Locked, StaysSoundWhenLockedInsideACatchBlock) {
    Locked<int> store{"agents", 0};
    try {
        throw std::runtime_error("earlier");
    } catch (const std::runtime_error&) {
        auto guard = store.lock();  // an exception is in flight but not unwinding this guard
        ASSERT_TRUE(guard.has_value());
    }
    EXPECT_TRUE(store.lock().has_value());
}
