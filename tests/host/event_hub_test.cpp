#include "event_hub.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

namespace morvik::test_host {
namespace {

TEST(EventHub, GivesEverySubscriberEveryEventInOneOrder) {
    EventHub hub;
    auto first = hub.subscribe([] {});
    auto second = hub.subscribe([] {});
    {
        std::vector<std::jthread> emitters;
        for (int t = 0; t < 4; ++t)
            emitters.emplace_back([&hub, t] {
                for (int i = 0; i < 250; ++i)
                    hub.publish("job-event", json::Value::from_string(fmt::format("{}:{}", t, i)));
            });
    }
    auto seen_first = first->take();
    auto seen_second = second->take();
    ASSERT_EQ(seen_first.size(), 1000u);
    EXPECT_EQ(seen_first, seen_second);
    // Each emitter's events keep their order.
    std::vector<int> next(4, 0);
    for (const auto& frame : seen_first) {
        int t = frame[frame.find('"') + 1] - '0';
        EXPECT_EQ(frame,
                  event_frame("job-event", json::Value::from_string(fmt::format("{}:{}", t, next[t]++))));
    }
}

TEST(EventHub, WritesOneServerSentEventPerEmission) {
    auto payload = json::Value::object();
    payload.add("text", json::Value::from_string("two\nlines"));
    EXPECT_EQ(event_frame("log-entry", payload), "event: log-entry\ndata: {\"text\":\"two\\nlines\"}\n\n");
}

TEST(EventHub, StopsDeliveringToAnUnsubscribedQueue) {
    EventHub hub;
    int wakes = 0;
    auto queue = hub.subscribe([&] { ++wakes; });
    hub.publish("fleet-statuses", json::Value::null());
    hub.unsubscribe(queue);
    hub.publish("fleet-statuses", json::Value::null());
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(queue->take().size(), 1u);
}

// A reader that never reads held every event the host emitted.
TEST(EventHub, DropsASubscriberThatFallsTooFarBehindAndKeepsServingTheOthers) {
    EventHub hub;
    int wakes = 0;
    auto stalled = hub.subscribe([&] { ++wakes; });
    auto reading = hub.subscribe([] {});
    const auto payload = json::Value::from_string(std::string(4096, 'x'));
    const std::size_t frame_size = event_frame("job-event", payload).size();
    const std::size_t fitting = max_queued_bytes / frame_size;
    for (std::size_t i = 0; i < fitting; ++i) {
        hub.publish("job-event", payload);
        EXPECT_EQ(reading->take().size(), 1u);
    }
    EXPECT_FALSE(stalled->is_dropped());
    hub.publish("job-event", payload);
    EXPECT_TRUE(stalled->is_dropped());
    EXPECT_TRUE(stalled->take().empty()) << "what it held is let go";
    const int wakes_when_dropped = wakes;
    hub.publish("job-event", payload);
    EXPECT_EQ(wakes, wakes_when_dropped) << "nothing more goes to it";
    EXPECT_EQ(reading->take().size(), 2u);
}

}  // namespace
}  // namespace morvik::test_host
