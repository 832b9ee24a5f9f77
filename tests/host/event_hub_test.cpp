/*
 * Drives the hub directly, without a server: the tests subscribe, publish and then call take where
 * a connection's writer would. Together they check the shared order of events, the form of a
 * frame, the end of a subscription, the dropping of a slow reader and what a returning reader is
 * given. Frames are compared as whole text or searched for parts of it.
 */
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
        // The jthreads join when this vector leaves its scope, so all 4 x 250 events are published
        // before the queues are read.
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
    std::uint64_t id = 0;
    for (const auto& frame : seen_first) {
        // The first quote in a frame opens the JSON string: in data: "2:17" the character after it
        // gives emitter 2.
        int t = frame[frame.find('"') + 1] - '0';
        // Ids must run from 1 without a gap, while next[t] counts each emitter's own events.
        EXPECT_EQ(frame, event_frame(++id, "job-event",
                                     json::Value::from_string(fmt::format("{}:{}", t, next[t]++))));
    }
}

TEST(EventHub, WritesOneServerSentEventPerEmission) {
    auto payload = json::Value::object();
    payload.add("text", json::Value::from_string("two\nlines"));
    EXPECT_EQ(event_frame(7, "log-entry", payload),
              "id: 7\nevent: log-entry\ndata: {\"text\":\"two\\nlines\"}\n\n");
}

TEST(EventHub, StopsDeliveringToAnUnsubscribedQueue) {
    EventHub hub;
    int wakes = 0;
    auto queue = hub.subscribe([&] { ++wakes; });
    hub.publish("fleet-statuses", json::Value::null());
    hub.unsubscribe(queue);
    hub.publish("fleet-statuses", json::Value::null());
    EXPECT_EQ(wakes, 1);
    // The frame queued before the unsubscribe can still be taken, because the test shares
    // ownership of the queue.
    EXPECT_EQ(queue->take().size(), 1u);
}

// A reader that never reads held every event the host emitted.
TEST(EventHub, DropsASubscriberThatFallsTooFarBehindAndKeepsServingTheOthers) {
    EventHub hub;
    int wakes = 0;
    auto stalled = hub.subscribe([&] { ++wakes; });
    auto reading = hub.subscribe([] {});
    const auto payload = json::Value::from_string(std::string(4096, 'x'));
    const std::size_t frame_size = event_frame(1, "job-event", payload).size();
    // With a one-digit id a frame has 4129 bytes, so this gives 8388608 / 4131 = 2030. Those
    // frames, with their longer ids, fill 8386853 bytes; the 1755 left are too few for one more.
    const std::size_t fitting = max_queued_bytes / (frame_size + 2);  // the ids grow by a digit or two
    for (std::size_t i = 0; i < fitting; ++i) {
        hub.publish("job-event", payload);
        // Taking each frame at once keeps this reader's byte count far from the bound.
        EXPECT_EQ(reading->take().size(), 1u);
    }
    EXPECT_FALSE(stalled->is_dropped());
    hub.publish("job-event", payload);
    EXPECT_TRUE(stalled->is_dropped());
    EXPECT_TRUE(stalled->take().empty()) << "what it held is let go";
    // Read after the drop, because the publish that drops a subscriber still wakes it once.
    const int wakes_when_dropped = wakes;
    hub.publish("job-event", payload);
    EXPECT_EQ(wakes, wakes_when_dropped) << "nothing more goes to it";
    // The frame that caused the drop and the one after it both reached the other reader.
    EXPECT_EQ(reading->take().size(), 2u);
}

// Builds the nesting that is_final_job_event looks into; the 4096 characters of filler let a flood
// reach the queue's bound in a few thousand events.
json::Value job_event(const std::string& job, const std::string& kind) {
    auto event = json::Value::object();
    event.add("kind", json::Value::from_string(kind));
    event.add("message", json::Value::from_string(std::string(4096, 'x')));
    auto envelope = json::Value::object();
    envelope.add("job_id", json::Value::from_string(job));
    envelope.add("event", std::move(event));
    return envelope;
}

// The job's end reaches a reader that fell behind a flood of its progress, once it comes back
// naming the last event it got; the ends it got before are not sent again.
TEST(EventHub, GivesASubscriberThatComesBackTheJobEndsItMissed) {
    EventHub hub;
    auto stalled = hub.subscribe([] {});
    hub.publish("job-event", job_event("a", "synced"));
    const std::string seen = stalled->take().front();
    // Skips the four characters of "id: "; stoull stops at the line break, so "id: 1" gives 1.
    const std::uint64_t last_seen = std::stoull(seen.substr(4));
    while (!stalled->is_dropped()) hub.publish("job-event", job_event("b", "progress"));
    // Published once the reader is dropped, so it can reach that reader only through the kept
    // finals.
    hub.publish("job-event", job_event("b", "failed"));
    hub.publish("log-entry", json::Value::null());

    // Of the two finals kept, that of job "a" has the id last seen and is left out; the progress
    // and the log entry were not kept, which leaves one frame.
    auto back = hub.subscribe([] {}, last_seen);
    auto frames = back->take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NE(frames.front().find(R"("job_id":"b","event":{"kind":"failed")"), std::string::npos);
    EXPECT_TRUE(hub.subscribe([] {})->take().empty()) << "a new subscriber starts from now";
}

}  // namespace
}  // namespace morvik::test_host
