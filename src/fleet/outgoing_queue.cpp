// Queueing frames for one connection and waking its writer.
#include "fleet/outgoing_queue.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace morvik::fleet {

namespace asio = boost::asio;

bool OutgoingQueue::send(wire::Frame frame) {
    {
        std::lock_guard lock{mutex_};
        if (closed_) return false;
        frames_.push_back(std::move(frame));
    }
    wake();
    return true;
}

void OutgoingQueue::close() {
    {
        std::lock_guard lock{mutex_};
        closed_ = true;
    }
    wake();
}

// The timer is only touched on its own executor, so producers on other threads post the wake-up.
void OutgoingQueue::wake() {
    asio::post(signal_.get_executor(), [self = shared_from_this()] { self->signal_.cancel(); });
}

asio::awaitable<std::optional<wire::Frame>> OutgoingQueue::next() {
    for (;;) {
        {
            std::lock_guard lock{mutex_};
            if (closed_) co_return std::nullopt;
            if (!frames_.empty()) {
                wire::Frame frame = std::move(frames_.front());
                frames_.pop_front();
                co_return frame;
            }
        }
        signal_.expires_at(asio::steady_timer::time_point::max());
        co_await signal_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

}  // namespace morvik::fleet
