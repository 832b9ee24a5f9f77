// Starting and stopping the fleet's own thread and its io_context.
#include "fleet/fleet_runtime.hpp"

namespace morvik::fleet {

FleetRuntime::FleetRuntime() : keep_running_(boost::asio::make_work_guard(io_)) {
    thread_ = std::thread([this] { io_.run(); });
}

FleetRuntime::~FleetRuntime() {
    stop();
}

void FleetRuntime::stop() {
    blocking_.join();
    keep_running_.reset();
    io_.stop();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

}  // namespace morvik::fleet
