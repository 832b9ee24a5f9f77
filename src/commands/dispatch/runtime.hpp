// The shared asynchronous runtime: one Asio io_context run by worker threads, for asynchronous
// commands, agent connections and the fleet connection, and a thread pool for blocking work.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/dispatch/repository_gate.hpp"
#include "commands/dispatch/superseded_reads.hpp"
#include "core/waiting_calls.hpp"

namespace morvik::commands {

namespace asio = boost::asio;

struct RuntimeSize {
    unsigned workers = 0;            // 0: one per processor
    unsigned blocking_threads = 32;  // blocking work waits on disks, dialogs and agents' jobs
    GateBounds gate{};               // commands of one repository at a time (repository_gate.hpp)
};

class Runtime {
public:
    explicit Runtime(RuntimeSize size = {});
    // Stops taking work, lets the worker threads finish what they run, and joins them.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context::executor_type executor() { return io_.get_executor(); }
    asio::io_context& io_context() { return io_; }
    asio::thread_pool& blocking_pool() { return blocking_; }
    RepositoryGate& repository_gate() { return gate_; }
    SupersededReads& superseded_reads() { return reads_; }

    // The runtime whose io_context this is, for code that only has its executor.
    static Runtime& of(asio::io_context& io);

private:
    // First, so that it outlives the tasks the io_context still holds when it goes.
    RepositoryGate gate_;
    SupersededReads reads_;
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running_;
    asio::thread_pool blocking_;
    std::vector<std::jthread> workers_;
};

// Runs work on the blocking pool of the runtime the calling task runs on, freeing the worker
// meanwhile; the task resumes on its own executor with the work's result, or the work's exception.
// Name the work before the co_await (`auto read = [..]{..}; co_await run_blocking(std::move(read))`):
// g++ 12 destroys a temporary lambda with captures twice when it is built inside the co_await.
template <class Work>
asio::awaitable<std::invoke_result_t<Work>> run_blocking(Work work) {
    using R = std::invoke_result_t<Work>;
    auto executor = co_await asio::this_coro::executor;
    auto& io = static_cast<asio::io_context&>(asio::query(executor, asio::execution::context));
    auto on_pool = [work = std::move(work)]() mutable -> asio::awaitable<R> {
        WatchedThread watched;  // an open that waits on a FIFO gives the thread back
        co_return work();
    };
    co_return co_await asio::co_spawn(Runtime::of(io).blocking_pool(), std::move(on_pool),
                                      asio::use_awaitable);
}

}  // namespace morvik::commands
