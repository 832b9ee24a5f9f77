// The outgoing queue of one welcomed connection: unbounded, many producers that never wait, one
// consumer (the connection task) that waits for the next frame.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "wire/frame.hpp"

namespace morvik::fleet {

// Always held by a shared_ptr: a posted wake-up keeps the queue alive.
class OutgoingQueue : public std::enable_shared_from_this<OutgoingQueue> {
public:
    explicit OutgoingQueue(boost::asio::io_context& io) : signal_(io) {}

    // Queues the frame; false when the queue is closed.
    bool send(wire::Frame frame);
    // No frame is taken any more; a waiting consumer wakes with none.
    void close();
    // The next frame in queue order, or none once the queue is closed. One consumer only.
    boost::asio::awaitable<std::optional<wire::Frame>> next();

private:
    void wake();

    std::mutex mutex_;
    std::deque<wire::Frame> frames_;
    bool closed_ = false;
    boost::asio::steady_timer signal_;
};

}  // namespace morvik::fleet
