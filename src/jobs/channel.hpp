// A one-way channel between two threads: an unbounded first-in first-out queue with one sending
// end and one receiving end. Sending never blocks and fails only when the receiver is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace morvik::jobs {

template <class T>
class Sender;
template <class T>
class Receiver;

namespace channel_detail {

template <class T>
struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
struct Channel {
    Sender<T> sender;
    Receiver<T> receiver;
};

template <class T>
Channel<T> make_channel();

template <class T>
class Sender {
public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        close();
        shared_ = std::move(other.shared_);
        return *this;
    }
    ~Sender() { close(); }

    // Queues the value; hands it back when the receiving end no longer exists.
    std::expected<void, T> send(T value) {
        std::lock_guard lock{shared_->mutex};
        if (!shared_->receiver_alive) return std::unexpected(std::move(value));
        shared_->queue.push_back(std::move(value));
        shared_->ready.notify_one();
        return {};
    }

private:
    friend Channel<T> make_channel<T>();
    explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
    void close() {
        if (!shared_) return;
        std::lock_guard lock{shared_->mutex};
        shared_->sender_alive = false;
        shared_->ready.notify_all();
    }
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        close();
        shared_ = std::move(other.shared_);
        return *this;
    }
    ~Receiver() { close(); }

    // The next value, waiting as long as it takes; none once the queue is empty and the sending
    // end is gone.
    std::optional<T> receive() {
        std::unique_lock lock{shared_->mutex};
        shared_->ready.wait(lock, [&] { return !shared_->queue.empty() || !shared_->sender_alive; });
        return take();
    }

    // As receive, but none also when nothing arrives within the timeout.
    std::optional<T> receive_for(std::chrono::steady_clock::duration timeout) {
        std::unique_lock lock{shared_->mutex};
        shared_->ready.wait_for(lock, timeout,
                                [&] { return !shared_->queue.empty() || !shared_->sender_alive; });
        return take();
    }

private:
    friend Channel<T> make_channel<T>();
    explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
    std::optional<T> take() {  // called with the mutex held
        if (shared_->queue.empty()) return std::nullopt;
        T value = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        return value;
    }
    void close() {
        if (!shared_) return;
        std::lock_guard lock{shared_->mutex};
        shared_->receiver_alive = false;
        // What was queued can never be read now; let it go with the receiver.
        shared_->queue.clear();
    }
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
Channel<T> make_channel() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    return Channel<T>{Sender<T>{shared}, Receiver<T>{shared}};
}

}  // namespace morvik::jobs
