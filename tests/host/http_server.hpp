// The headless host's HTTP side, on 127.0.0.1 only, every request behind the token:
//   POST /invoke/{command}   the body is the argument record (JSON; empty means {}; a body sent
//                            as application/octet-stream is a raw byte payload); answers the
//                            reply's JSON with 200, or the error value with 400;
//   GET /events              Server-Sent Events: ": connected" once subscribed, then every
//                            emitted event in emission order;
//   anything else            the asset table (later), else 404.
// The token comes in the header X-Morvik-Token, as "Authorization: Bearer {token}" or in the
// query parameter token=; without it: 401. A body over 64 MiB is answered 413; a connection idle
// for `idle_timeout` (before or within a request) is closed.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/dispatch/runtime.hpp"
#include "core/result.hpp"
#include "event_hub.hpp"
#include "host_app.hpp"

namespace morvik::test_host {

namespace asio = boost::asio;
namespace http = boost::beast::http;

class HttpServer {
public:
    // Sessions run on `network`; calls are delivered on `main_loop`, one at a time, as the window
    // shell delivers them on its main thread.
    HttpServer(asio::io_context& network, asio::io_context& main_loop, commands::Runtime& runtime,
               HostApp& app, EventHub& events, std::string token, std::chrono::seconds idle_timeout);

    // Binds 127.0.0.1 on a port the system picks, starts accepting, and answers the port.
    Result<unsigned short> listen();

private:
    using Request = http::request<http::string_body>;
    using Response = http::response<http::string_body>;

    asio::awaitable<void> accept_loop();
    asio::awaitable<void> session(asio::ip::tcp::socket socket);
    asio::awaitable<Response> invoke(const Request& request, std::string command);
    asio::awaitable<void> stream_events(boost::beast::tcp_stream& stream,
                                        std::optional<std::uint64_t> last_seen);
    asio::awaitable<void> discard_until_closed(boost::beast::tcp_stream& stream);
    bool authorized(const Request& request, const std::optional<std::string>& query_token) const;

    asio::io_context& network_;
    asio::io_context& main_loop_;
    commands::Runtime& runtime_;
    HostApp& app_;
    EventHub& events_;
    std::string token_;
    std::chrono::seconds idle_timeout_;
    asio::ip::tcp::acceptor acceptor_;
};

}  // namespace morvik::test_host
