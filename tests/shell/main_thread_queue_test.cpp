// The FIFO into the main loop: work from any thread runs on the main thread, in posting order.
#include "shell/main_thread_queue.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace morvik::shell {
namespace {

void run_loop_until(const std::function<bool()>& done) {
    for (int i = 0; i < 100000 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
}

TEST(MainThreadQueue, RunsWorkFromEveryThreadOnTheMainThreadInPostingOrder) {
    MainThreadQueue queue;
    std::vector<std::pair<int, int>> ran;  // (thread, sequence), touched on the main thread only
    bool all_on_main_thread = true;
    const auto main_thread = std::this_thread::get_id();
    {
        std::vector<std::jthread> posters;
        for (int t = 0; t < 4; ++t)
            posters.emplace_back([&, t] {
                for (int i = 0; i < 500; ++i)
                    queue.post([&, t, i] {
                        all_on_main_thread = all_on_main_thread && std::this_thread::get_id() == main_thread;
                        ran.emplace_back(t, i);
                        // Work posted from the main thread itself goes behind what is waiting.
                        if (i == 0) queue.post([&, t] { ran.emplace_back(t, -1); });
                    });
            });
    }
    run_loop_until([&] { return ran.size() == 4 * 501; });
    ASSERT_EQ(ran.size(), 4u * 501u);
    EXPECT_TRUE(all_on_main_thread);
    std::map<int, int> last;
    for (const auto& [t, i] : ran) {
        if (i < 0) continue;
        EXPECT_EQ(i, last.contains(t) ? last[t] + 1 : 0) << "thread " << t;
        last[t] = i;
    }
    EXPECT_TRUE(queue.on_main_thread());
}

TEST(MainThreadQueue, DropsWorkOnceClosed) {
    MainThreadQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.close();
    queue.post([&] { ++ran; });
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace morvik::shell
