// The fleet's WebSocket client: ws:// or wss:// (the system's certificate authorities), one text
// message at a time, with the waits of the introduction bounded.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/result.hpp"

namespace morvik::fleet {

struct SocketText {
    std::string text;
};
// A close message; `reason` is there when it carried a close code.
struct SocketClosed {
    std::optional<std::string> reason;
};
struct SocketEnded {};
struct SocketFailed {
    std::string cause;
};
struct SocketTimedOut {};
using SocketMessage = std::variant<SocketText, SocketClosed, SocketEnded, SocketFailed, SocketTimedOut>;

class FleetSocket {
public:
    virtual ~FleetSocket() = default;
    // The next text message (binary messages are skipped). With a limit, a wait that sees no
    // message within it times out; a ping restarts it. Without one, it waits for as long as it takes.
    virtual boost::asio::awaitable<SocketMessage> read(std::optional<std::chrono::milliseconds> limit) = 0;
    // Writes one text message; the WebSocket client's error text on failure.
    virtual boost::asio::awaitable<Status> send_text(std::string text) = 0;
    // Sends a close message (without code and reason) and does not look at the outcome.
    virtual boost::asio::awaitable<void> close() = 0;
};

struct OpenFailed {
    bool timed_out = false;
    std::string cause;
};

// Opens the connection (TCP, TLS for wss://, the upgrade) within `limit`.
boost::asio::awaitable<std::expected<std::unique_ptr<FleetSocket>, OpenFailed>> open_fleet_socket(
    std::string url, std::chrono::milliseconds limit);

}  // namespace morvik::fleet
