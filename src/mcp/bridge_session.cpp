// The bridge's first exchange with the endpoint, then the relay.
#include "mcp/bridge_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/json_nlohmann.hpp"
#include "mcp/agent_socket_listen.hpp"
#include "mcp/agent_socket_path.hpp"
#include "mcp/hello.hpp"
#include "mcp/pump_stdio.hpp"

namespace morvik::mcp {
namespace {

namespace asio = boost::asio;
using Socket = asio::local::stream_protocol::socket;
constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

int report(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
}

int not_running() {
    return report(
        "Morvik is not running, or agent access is off. Start Morvik and turn agent access on in its "
        "Settings.");
}

asio::awaitable<bool> connect(Socket& pipe, const std::string& pipe_name) {
    auto path = agent_socket_path(pipe_name);
    if (!path) co_return false;
    auto [error] =
        co_await pipe.async_connect(asio::local::stream_protocol::endpoint(path->native()), as_result);
    // The endpoint must be this user's own program: anyone else's could hand the agent false answers.
    co_return !error && is_peer_this_user(pipe.native_handle());
}

}  // namespace

asio::awaitable<int> bridge_session(std::string pipe_name) {
    Socket pipe(co_await asio::this_coro::executor);
    if (!co_await connect(pipe, pipe_name)) co_return not_running();

    const std::string hello = hello_line(hello_from_environment());
    auto [write_error, written] = co_await asio::async_write(pipe, asio::buffer(hello), as_result);
    if (write_error || written != hello.size()) co_return not_running();

    // The answer is one line, or all there is when the endpoint closes before a line feed.
    std::string received;
    received.reserve(8192);
    auto [read_error, line_size] =
        co_await asio::async_read_until(pipe, asio::dynamic_buffer(received), '\n', as_result);
    if (read_error && read_error != asio::error::eof) co_return not_running();
    if (read_error) line_size = received.size();

    // Text that is not JSON, ill-formed UTF-8 included, counts as null.
    const auto answer = json::parse_nlohmann(received.substr(0, line_size)).value_or(nullptr);
    if (answer.is_object()) {
        if (auto refused = answer.find("morvik-refused"); refused != answer.end() && refused->is_string())
            co_return report("morvik --mcp-bridge: " + refused->get<std::string>());
        if (answer.contains("morvik-welcome")) {
            co_await pump_stdio(pipe, received.substr(line_size));
            co_return 0;
        }
    }
    co_return not_running();
}

}  // namespace morvik::mcp
