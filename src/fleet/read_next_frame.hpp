// Reading one frame while a connection introduces itself (joining, and the connection task before
// its welcome): each wait bounded, pings restart it.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>

#include "core/result.hpp"
#include "fleet/fleet_socket.hpp"
#include "wire/frame.hpp"

namespace morvik::fleet {

// The next frame. Errors: "Grendak didn't answer", "the connection dropped", "the connection
// dropped: {cause}", "Grendak closed the connection" (and ": {reason}" after a close code),
// "not a frame: {cause}".
boost::asio::awaitable<Result<wire::Frame>> read_next_frame(FleetSocket& socket,
                                                            std::chrono::milliseconds limit);

}  // namespace morvik::fleet
