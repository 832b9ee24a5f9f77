// The bridge's session with the agent endpoint: connection, hello, answer, relay.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

namespace morvik::mcp {

// Connects to the endpoint named `pipe_name`, sends the hello line, reads one answer line and,
// on a welcome, relays standard input and output (pump_stdio). Answers 0 once the relay has
// ended, else 1 after writing to standard error "morvik --mcp-bridge: {}" with the endpoint's
// refusal, or "Morvik is not running, or agent access is off. Start Morvik and turn agent access
// on in its Settings." when it could not connect, greet or read a welcome.
boost::asio::awaitable<int> bridge_session(std::string pipe_name);

}  // namespace morvik::mcp
