// The bridge's relay between the agent's standard input and output and the agent endpoint.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <string>

namespace morvik::mcp {

// Copies standard input to the endpoint and the endpoint to standard output, 8192 bytes at a
// time. The end of standard input is passed on to the endpoint, whose answers still under way are
// delivered until it closes; when the endpoint closes, standard input is abandoned where it stands.
// `already_read` (what the endpoint sent right behind its answer line) goes out first.
boost::asio::awaitable<void> pump_stdio(boost::asio::local::stream_protocol::socket& pipe,
                                        std::string already_read);

}  // namespace morvik::mcp
