// The shared runtime's threads. Each worker runs the io_context until the runtime stops; a fault
// that escapes a handler is reported as a panic and the worker goes on, so one broken task never
// ends the others.
#include "commands/dispatch/runtime.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>

#include "core/panic_hook.hpp"

namespace morvik::commands {

namespace {

// Ties an io_context to the runtime that owns it, so run_blocking can find the pool.
class RuntimeLink : public asio::execution_context::service {
public:
    using key_type = RuntimeLink;
    static inline asio::execution_context::id id;
    explicit RuntimeLink(asio::execution_context& context) : service(context) {}
    Runtime* runtime = nullptr;

private:
    void shutdown() override {}
};

unsigned worker_count(unsigned asked) {
    if (asked != 0) return asked;
    return std::max(1u, std::thread::hardware_concurrency());
}

void run_worker(asio::io_context& io) {
    for (;;) {
        try {
            io.run();
            return;
        } catch (...) {
            log_panic(std::current_exception());
        }
    }
}

}  // namespace

Runtime::Runtime(RuntimeSize size)
    : gate_(size.gate),
      keep_running_(std::in_place, io_.get_executor()),
      blocking_(std::max(1u, size.blocking_threads)) {
    asio::use_service<RuntimeLink>(io_).runtime = this;
    const unsigned count = worker_count(size.workers);
    workers_.reserve(count);
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { run_worker(io_); });
}

Runtime::~Runtime() {
    keep_running_.reset();
    io_.stop();
    workers_.clear();  // joins
    blocking_.stop();
    blocking_.join();
}

Runtime& Runtime::of(asio::io_context& io) {
    return *asio::use_service<RuntimeLink>(io).runtime;
}

}  // namespace morvik::commands
