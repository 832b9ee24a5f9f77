// A one-shot reply slot: one side completes it without waiting, the other waits for the value
// for a bounded time or learns that it will not come. Header only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <variant>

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
    Outcome wait_for(std::chrono::milliseconds limit) {
        std::unique_lock lock{mutex_};
        if (!ready_.wait_for(lock, limit, [this] { return done_; })) {
            done_ = true;  // a late answer finds the waiter gone
            return SlotTimedOut{};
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
