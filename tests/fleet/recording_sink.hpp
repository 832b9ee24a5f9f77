// An event sink for fleet tests that keeps every event and waits for what a test expects.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/event_sink.hpp"
#include "core/json_value.hpp"

namespace morvik::test {

class RecordingSink : public app::EventSink {
public:
    void emit(std::string_view event, const json::Value& payload) override {
        std::lock_guard lock{mutex_};
        events_.emplace_back(std::string(event), payload);
    }
    std::vector<std::pair<std::string, json::Value>> events() {
        std::lock_guard lock{mutex_};
        return events_;
    }
    std::size_t count(std::string_view name) {
        std::size_t n = 0;
        for (const auto& e : events()) n += e.first == name;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, json::Value>> events_;
};

// Polls until the condition holds or the time is up; the condition's last answer.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace morvik::test
