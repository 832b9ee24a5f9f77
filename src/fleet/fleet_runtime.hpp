// The fleet client's asynchronous runtime: one io_context on one thread of its own, which runs the
// connection task, joining and the call-serving tasks. One thread keeps every use of a socket
// on one strand; a small pool runs the commands other machines call.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <optional>
#include <thread>

namespace morvik::fleet {

class FleetRuntime {
public:
    FleetRuntime();
    ~FleetRuntime();  // stops it

    // Ends the io_context and the pool and waits for their threads (a running command finishes;
    // the tasks stay where they were, never resumed). The connection task holds the state that
    // holds this runtime, so the end of the program calls it: no fleet thread may outlive main.
    // Called from the io thread itself, that thread is left to end on its own.
    void stop();
    FleetRuntime(const FleetRuntime&) = delete;
    FleetRuntime& operator=(const FleetRuntime&) = delete;

    boost::asio::io_context& io() { return io_; }
    // Commands other machines call run here, so that none holds up the connection.
    boost::asio::thread_pool& blocking_pool() { return blocking_; }

private:
    boost::asio::io_context io_;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep_running_;
    std::thread thread_;
    boost::asio::thread_pool blocking_{4};
};

}  // namespace morvik::fleet
