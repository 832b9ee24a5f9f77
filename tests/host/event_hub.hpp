// The host's side of emitted events: every subscriber of the event stream gets every event, in
// emission order, none lost, whichever thread emitted it, as long as it keeps reading: one that
// falls more than max_queued_bytes behind is dropped, so a reader that never reads cannot hold
// every event the host emits. Every event has an id; the last jobs' final events are kept, and a
// subscriber that comes back naming the last id it got is given those it missed first, so that
// the end of a job reaches a reader however far behind it fell.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.hpp"

namespace morvik::test_host {

inline constexpr std::size_t max_queued_bytes = 8 * 1024 * 1024;
// The final events kept for subscribers that come back: at most this many, and this many bytes.
inline constexpr std::size_t max_kept_finals = 1024;
inline constexpr std::size_t max_kept_final_bytes = 8 * 1024 * 1024;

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
    // `last_seen`: the id of the last event a returning subscriber was sent (its Last-Event-ID).
    std::shared_ptr<EventQueue> subscribe(std::function<void()> wake,
                                          std::optional<std::uint64_t> last_seen = std::nullopt);
    void unsubscribe(const std::shared_ptr<EventQueue>& queue);
    void publish(std::string_view event, const json::Value& payload);
    // Waits, at most `longest`, until every subscriber was sent what was published; false if not.
    bool wait_until_sent(std::chrono::milliseconds longest);

private:
    struct KeptFinal {
        std::uint64_t id;
        std::string frame;
    };
    void keep_final(std::uint64_t id, const std::string& frame);

    // Held while a frame goes to every queue, so that all subscribers see one order.
    std::mutex mutex_;
    std::vector<std::shared_ptr<EventQueue>> queues_;
    std::uint64_t next_id_ = 1;
    std::deque<KeptFinal> finals_;
    std::size_t kept_bytes_ = 0;
};

// "id: {id}\nevent: {name}\ndata: {compact JSON}\n\n"
std::string event_frame(std::uint64_t id, std::string_view event, const json::Value& payload);

// Whether the event ends a job: a "job-event" of any kind but "progress" and "question".
bool is_final_job_event(std::string_view event, const json::Value& payload);

}  // namespace morvik::test_host
