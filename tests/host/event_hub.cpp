#include "event_hub.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/json_writer.hpp"

namespace morvik::test_host {

std::string event_frame(std::string_view event, const json::Value& payload) {
    // Compact JSON has no line breaks (they are escaped inside strings), so one data line holds it.
    return fmt::format("event: {}\ndata: {}\n\n", event, json::write_json(payload, json::Layout::Compact));
}

std::deque<std::string> EventQueue::take() {
    std::lock_guard lock{mutex_};
    return std::exchange(frames_, {});
}

std::shared_ptr<EventQueue> EventHub::subscribe(std::function<void()> wake) {
    auto queue = std::make_shared<EventQueue>(std::move(wake));
    std::lock_guard lock{mutex_};
    queues_.push_back(queue);
    return queue;
}

void EventHub::unsubscribe(const std::shared_ptr<EventQueue>& queue) {
    std::lock_guard lock{mutex_};
    std::erase(queues_, queue);
}

void EventHub::publish(std::string_view event, const json::Value& payload) {
    const std::string frame = event_frame(event, payload);
    std::lock_guard lock{mutex_};
    for (const auto& queue : queues_) {
        {
            std::lock_guard queued{queue->mutex_};
            queue->frames_.push_back(frame);
        }
        queue->wake_();
    }
}

}  // namespace morvik::test_host
