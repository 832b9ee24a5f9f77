// The host's side of emitted events: every subscriber of the event stream gets every event, in
// emission order, none lost, whichever thread emitted it, as long as it keeps reading: one that
// falls more than max_queued_bytes behind is dropped, so a reader that never reads cannot hold
// every event the host emits.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.hpp"

namespace morvik::test_host {

inline constexpr std::size_t max_queued_bytes = 8 * 1024 * 1024;

// One subscriber's queue of Server-Sent Events frames. `wake` is called (from the emitting
// thread) after frames were queued; it must not block.
class EventQueue {
public:
    explicit EventQueue(std::function<void()> wake) : wake_(std::move(wake)) {}
    // Everything queued so far, oldest first; the queue counts as sending until `sent`.
    std::deque<std::string> take();
    // The frames last taken were written (or their stream ended).
    void sent();
    // Whether the hub dropped this subscriber for falling too far behind; nothing more comes.
    bool is_dropped();

private:
    friend class EventHub;
    // Queues the frame, or drops the subscriber when it would pass the bound. False once dropped.
    bool queue(const std::string& frame);

    std::mutex mutex_;
    std::deque<std::string> frames_;
    std::size_t queued_bytes_ = 0;
    bool dropped_ = false;
    bool sending_ = false;
    std::function<void()> wake_;
};

class EventHub {
public:
    std::shared_ptr<EventQueue> subscribe(std::function<void()> wake);
    void unsubscribe(const std::shared_ptr<EventQueue>& queue);
    void publish(std::string_view event, const json::Value& payload);
    // Waits, at most `longest`, until every subscriber was sent what was published; false if not.
    bool wait_until_sent(std::chrono::milliseconds longest);

private:
    // Held while a frame goes to every queue, so that all subscribers see one order.
    std::mutex mutex_;
    std::vector<std::shared_ptr<EventQueue>> queues_;
};

// "event: {name}\ndata: {compact JSON}\n\n"
std::string event_frame(std::string_view event, const json::Value& payload);

}  // namespace morvik::test_host
