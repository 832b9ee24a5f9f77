// A one-shot reply slot: one side completes it without waiting, the other waits for the value
// for a bounded time or learns that it will not come. Header only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <variant>

#include "core/clock.hpp"

namespace morvik::fleet {

// What a wait brought: the value, the slot closed unanswered, or the time ran out.
struct SlotClosed {};
struct SlotTimedOut {};

template <class T>
class ReplySlot {
public:
    using Outcome = std::variant<T, SlotClosed, SlotTimedOut>;

    // Hands the value over; false when the slot was completed or closed before.
    bool complete(T value) {
        std::lock_guard lock{mutex_};
        if (done_) return false;
        value_.emplace(std::move(value));
        done_ = true;
        ready_.notify_all();
        return true;
    }
    // The reply will not come.
    void close() {
        std::lock_guard lock{mutex_};
        done_ = true;
        ready_.notify_all();
    }
    // Waits up to `limit` on the program's clock, so that a test moving a ManualClock drives it.
    Outcome wait_for(std::chrono::milliseconds limit) {
        const TimePoint deadline = clock_now() + limit;
        std::unique_lock lock{mutex_};
        while (!done_) {
            const auto left = deadline - clock_now();
            if (left <= TimePoint::duration::zero()) {
                done_ = true;  // a late answer finds the waiter gone
                return SlotTimedOut{};
            }
            const auto look = current_clock().moves_by_itself()
                                  ? std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                        std::chrono::milliseconds(1)
                                  : std::chrono::milliseconds(5);
            ready_.wait_for(lock, look);
        }
        if (value_) return std::move(*value_);
        return SlotClosed{};
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<T> value_;
    bool done_ = false;
};

}  // namespace morvik::fleet
