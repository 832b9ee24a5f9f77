#include "git/base/newest_first_queue.hpp"

#include <gtest/gtest.h>

#include <queue>
#include <random>

namespace morvik::git {
namespace {

// Pushes and pops mixed at random, with repeated times: the same entries come out in the same
// order as from std::priority_queue, which the explorations' answers were built on.
TEST(NewestFirstQueue, PopsWhatAPriorityQueuePops) {
    std::mt19937 random(44);
    for (int round = 0; round < 50; ++round) {
        NewestFirstQueue queue;
        std::priority_queue<NewestFirstQueue::Entry> expected;
        std::uint32_t next_node = 0;
        for (int step = 0; step < 400; ++step) {
            bool push = expected.empty() || random() % 3 != 0;
            if (push) {
                NewestFirstQueue::Entry entry{static_cast<std::int64_t>(random() % 20), next_node++};
                queue.push(entry);
                expected.push(entry);
            } else {
                ASSERT_FALSE(queue.empty());
                EXPECT_EQ(queue.pop(), expected.top()) << "round " << round << " step " << step;
                expected.pop();
            }
            EXPECT_EQ(queue.empty(), expected.empty());
        }
        while (!expected.empty()) {
            EXPECT_EQ(queue.pop(), expected.top());
            expected.pop();
        }
        EXPECT_TRUE(queue.empty());
    }
}

}  // namespace
}  // namespace morvik::git
