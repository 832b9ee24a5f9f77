/*
 * Turns each published event into one Server-Sent Events frame and puts it in every current
 * subscriber's queue. The publisher then wakes the subscriber, whose side calls take, writes the
 * frames and calls sent. Where both locks are held, the hub's is taken before the queue's. Final
 * job events are also kept in a bounded list, from which subscribe fills the queue of a reader
 * that comes back.
 */
#include "event_hub.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "core/json_writer.hpp"

namespace morvik::test_host {

std::string event_frame(std::uint64_t id, std::string_view event, const json::Value& payload) {
    // Compact JSON has no line breaks (they are escaped inside strings), so one data line holds it.
    return fmt::format("id: {}\nevent: {}\ndata: {}\n\n", id, event,
                       json::write_json(payload, json::Layout::Compact));
}

// A payload of {"event":{"kind":"failed"}} is final; one without an "event", or whose "kind" is
// missing or not a string, is not.
bool is_final_job_event(std::string_view event, const json::Value& payload) {
    if (event != "job-event") return false;
    const json::Value* inner = payload.find("event");
    const json::Value* kind = inner ? inner->find("kind") : nullptr;
    return kind && kind->kind == json::Kind::String && kind->text != "progress" && kind->text != "question";
}

std::deque<std::string> EventQueue::take() {
    std::lock_guard lock{mutex_};
    queued_bytes_ = 0;
    // Set under the same lock that empties the queue, so wait_until_sent cannot take frames still
    // being written for sent ones. Taking from an empty queue clears the flag.
    sending_ = !frames_.empty();
    return std::exchange(frames_, {});
}

void EventQueue::sent() {
    std::lock_guard lock{mutex_};
    sending_ = false;
}

bool EventQueue::is_dropped() {
    std::lock_guard lock{mutex_};
    return dropped_;
}

bool EventQueue::queue(const std::string& frame) {
    std::lock_guard lock{mutex_};
    // Only frames not yet taken count, as take resets the sum. A frame that fills the bound
    // exactly still fits.
    if (queued_bytes_ + frame.size() > max_queued_bytes) {
        dropped_ = true;
        frames_.clear();
        queued_bytes_ = 0;
        return false;
    }
    frames_.push_back(frame);
    queued_bytes_ += frame.size();
    return true;
}

std::shared_ptr<EventQueue> EventHub::subscribe(std::function<void()> wake,
                                                std::optional<std::uint64_t> last_seen) {
    // The missed finals go in before the queue joins the list, all under the hub's lock, so a
    // publish cannot slip between them and be lost, doubled or put out of order.
    auto queue = std::make_shared<EventQueue>(std::move(wake));
    std::lock_guard lock{mutex_};
    if (last_seen)
        for (const KeptFinal& kept : finals_)
            if (kept.id > *last_seen) queue->queue(kept.frame);
    queues_.push_back(queue);
    return queue;
}

void EventHub::unsubscribe(const std::shared_ptr<EventQueue>& queue) {
    std::lock_guard lock{mutex_};
    std::erase(queues_, queue);
}

void EventHub::keep_final(std::uint64_t id, const std::string& frame) {
    finals_.push_back({id, frame});
    kept_bytes_ += frame.size();
    // The newest final stays even if it alone passes the byte bound; otherwise the oldest go
    // first, so a 1025th pushes out the first.
    while (finals_.size() > max_kept_finals || (kept_bytes_ > max_kept_final_bytes && finals_.size() > 1)) {
        kept_bytes_ -= finals_.front().frame.size();
        finals_.pop_front();
    }
}

void EventHub::publish(std::string_view event, const json::Value& payload) {
    // Numbering and queueing share one lock, so ids rise in every queue. The wake functions run
    // under it too and must not call back into the hub, whose mutex is not recursive.
    std::lock_guard lock{mutex_};
    const std::uint64_t id = next_id_++;
    const std::string frame = event_frame(id, event, payload);
    if (is_final_job_event(event, payload)) keep_final(id, frame);
    std::erase_if(queues_, [&](const std::shared_ptr<EventQueue>& queue) {
        const bool kept = queue->queue(frame);
        queue->wake_();  // a dropped subscriber wakes to find it was dropped
        return !kept;
    });
}

bool EventHub::wait_until_sent(std::chrono::milliseconds longest) {
    const auto deadline = std::chrono::steady_clock::now() + longest;
    auto all_sent = [&] {
        std::lock_guard lock{mutex_};
        return std::ranges::all_of(queues_, [](const std::shared_ptr<EventQueue>& queue) {
            std::lock_guard queue_lock{queue->mutex_};
            // A dropped queue counts as done, since nothing more will be sent to it.
            return queue->dropped_ || (queue->frames_.empty() && !queue->sending_);
        });
    };
    // Checked before the deadline, so even a zero wait succeeds when all is sent. Both locks are
    // free during the sleep, which lets the writers get on.
    while (!all_sent()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace morvik::test_host
