// Reading the next frame within the introduction's time limit.
#include "fleet/read_next_frame.hpp"

#include <boost/asio/use_awaitable.hpp>

namespace morvik::fleet {

boost::asio::awaitable<Result<wire::Frame>> read_next_frame(FleetSocket& socket,
                                                            std::chrono::milliseconds limit) {
    SocketMessage message = co_await socket.read(limit);
    if (auto* text = std::get_if<SocketText>(&message)) co_return wire::decode_frame(text->text);
    if (std::holds_alternative<SocketTimedOut>(message)) co_return fail("Grendak didn't answer");
    if (std::holds_alternative<SocketEnded>(message)) co_return fail("the connection dropped");
    if (auto* failed = std::get_if<SocketFailed>(&message))
        co_return fail("the connection dropped: " + failed->cause);
    const auto& closed = std::get<SocketClosed>(message);
    if (closed.reason) co_return fail("Grendak closed the connection: " + *closed.reason);
    co_return fail("Grendak closed the connection");
}

}  // namespace morvik::fleet
