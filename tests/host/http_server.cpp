#include "http_server.hpp"

#include <fmt/format.h>

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <charconv>

#include "asset_route.hpp"
#include "commands/dispatch/reply.hpp"
#include "commands/table/invoke_handler.hpp"
#include "core/json_reader.hpp"
#include "request_target.hpp"
#include "shell/shell_commands.hpp"

namespace morvik::test_host {

namespace {

using boost::system::error_code;
using ReplyChannel = asio::experimental::concurrent_channel<void(error_code, commands::Reply)>;
using WakeChannel = asio::experimental::concurrent_channel<void(error_code)>;

http::status reply_status(const commands::Reply& reply) {
    return reply.status == commands::ReplyStatus::Success ? http::status::ok : http::status::bad_request;
}

constexpr std::size_t body_limit = 64 * 1024 * 1024;
// Out of file descriptors, accepting fails at once until one is freed: pausing keeps the loop
// from spinning at full speed meanwhile.
constexpr std::chrono::milliseconds accept_pause{100};

// Hands the reply, from whichever thread finished the call, to the waiting HTTP session.
class ChannelResponder : public commands::Responder {
public:
    explicit ChannelResponder(std::shared_ptr<ReplyChannel> channel) : channel_(std::move(channel)) {}
    void reply(commands::Reply reply) override { channel_->try_send(error_code{}, std::move(reply)); }

private:
    std::shared_ptr<ReplyChannel> channel_;
};

http::response<http::string_body> json_response(http::status status, std::string body, unsigned version) {
    http::response<http::string_body> response{status, version};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

http::response<http::string_body> failure_response(http::status status, const std::string& text,
                                                   unsigned version) {
    return json_response(status, commands::failure_reply(text).json, version);
}

// "Bearer {token}" from an Authorization header, or none.
std::optional<std::string_view> bearer_token(std::string_view header) {
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() < scheme.size() || !boost::beast::iequals(header.substr(0, scheme.size()), scheme))
        return std::nullopt;
    return header.substr(scheme.size());
}

bool same_token(std::string_view a, std::string_view b) {
    // Compared in full whatever differs, so the time taken tells nothing about the token.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The id a returning EventSource names, the last event it got; none for a new subscriber.
std::optional<std::uint64_t> last_event_id(const http::request<http::string_body>& request) {
    auto header = request.find("Last-Event-ID");
    if (header == request.end()) return std::nullopt;
    const std::string_view text = header->value();
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return id;
}

Result<commands::CallBody> call_body(const http::request<http::string_body>& request) {
    if (request[http::field::content_type].starts_with("application/octet-stream")) {
        const auto& bytes = request.body();
        return commands::RawBytes{std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    }
    if (request.body().empty()) return json::Value::object();
    auto record = json::parse_json(request.body());
    if (!record) return fail(fmt::format("the request body is not JSON: {}", record.error()));
    return std::move(*record);
}

}  // namespace

HttpServer::HttpServer(asio::io_context& network, asio::io_context& main_loop, commands::Runtime& runtime,
                       HostApp& app, EventHub& events, std::string token, std::chrono::seconds idle_timeout)
    : network_(network),
      main_loop_(main_loop),
      runtime_(runtime),
      app_(app),
      events_(events),
      token_(std::move(token)),
      idle_timeout_(idle_timeout),
      acceptor_(network) {}

Result<unsigned short> HttpServer::listen() {
    error_code ec;
    const asio::ip::tcp::endpoint loopback{asio::ip::make_address_v4("127.0.0.1"), 0};
    acceptor_.open(loopback.protocol(), ec);
    if (!ec) acceptor_.bind(loopback, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(fmt::format("cannot listen on 127.0.0.1: {}", ec.message()));
    asio::co_spawn(network_, accept_loop(), asio::detached);
    return acceptor_.local_endpoint().port();
}

asio::awaitable<void> HttpServer::accept_loop() {
    for (;;) {
        error_code ec;
        auto socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::operation_aborted) co_return;
        if (!ec) {
            asio::co_spawn(network_, session(std::move(socket)), asio::detached);
            continue;
        }
        asio::steady_timer pause{network_, accept_pause};
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (!acceptor_.is_open()) co_return;
    }
}

bool HttpServer::authorized(const Request& request, const std::optional<std::string>& query_token) const {
    auto header = request.find("X-Morvik-Token");
    if (header != request.end() && same_token(header->value(), token_)) return true;
    auto authorization = request.find(http::field::authorization);
    if (authorization != request.end())
        if (auto bearer = bearer_token(authorization->value()); bearer && same_token(*bearer, token_))
            return true;
    return query_token && same_token(*query_token, token_);
}

asio::awaitable<void> HttpServer::session(asio::ip::tcp::socket socket) {
    boost::beast::tcp_stream stream{std::move(socket)};
    boost::beast::flat_buffer buffer;
    for (;;) {
        error_code ec;
        http::request_parser<http::string_body> parser;
        parser.body_limit(body_limit);
        // A connection that sends nothing is closed after a while, so idle clients cannot hold
        // the host's descriptors for ever.
        stream.expires_after(idle_timeout_);
        co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
        if (ec == http::error::body_limit) {
            auto too_large = failure_response(
                http::status::payload_too_large,
                fmt::format("the request body is larger than {} bytes", body_limit), parser.get().version());
            too_large.keep_alive(false);
            co_await http::async_write(stream, too_large, asio::redirect_error(asio::use_awaitable, ec));
            if (!ec) co_await discard_until_closed(stream);
            co_return;
        }
        if (ec) co_return;       // the client closed the connection, sent no HTTP or stayed idle
        stream.expires_never();  // a command may take its time; its answer is written below
        Request request = parser.release();
        const auto target = parse_request_target(request.target());
        Response response;
        // The embedded files are in the program for anyone to read; only commands and events
        // need the token, so that a browser can load the page and its scripts by plain address.
        const bool is_asset = request.method() == http::verb::get && target.path != "/events";
        if (!is_asset && !authorized(request, target.token)) {
            response =
                failure_response(http::status::unauthorized, "a valid token is required", request.version());
        } else if (request.method() == http::verb::get && target.path == "/events") {
            co_await stream_events(stream, last_event_id(request));
            co_return;
        } else if (request.method() == http::verb::post && target.path.starts_with("/invoke/")) {
            response = co_await invoke(request, target.path.substr(std::string_view{"/invoke/"}.size()));
        } else if (auto asset = serve_asset(request)) {
            response = std::move(*asset);
        } else {
            response = failure_response(http::status::not_found, "nothing is served here", request.version());
        }
        response.keep_alive(request.keep_alive());
        stream.expires_after(idle_timeout_);
        co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
        if (ec || !request.keep_alive()) co_return;
    }
}

asio::awaitable<void> HttpServer::discard_until_closed(boost::beast::tcp_stream& stream) {
    // Closing with the client's body still unread would reset the connection, and the reset
    // can reach the client before the answer it has not read yet: finish sending, then read and
    // throw away what still comes, for at most the idle time.
    error_code ec;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    stream.expires_after(idle_timeout_);
    std::array<char, 64 * 1024> sink;
    while (!ec)
        co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
}

asio::awaitable<HttpServer::Response> HttpServer::invoke(const Request& request, std::string command) {
    auto body = call_body(request);
    if (!body) co_return failure_response(http::status::bad_request, body.error(), request.version());
    auto replies = std::make_shared<ReplyChannel>(co_await asio::this_coro::executor, 1);
    commands::CommandCall call{std::move(command), std::move(*body), &app_, nullptr,
                               std::make_unique<ChannelResponder>(replies)};
    // The page keeps its theme as in the window; the host's data folder takes it.
    if (call.name == shell::set_theme_command) {
        auto folder = app_.data_folder();
        auto kept = shell::keep_start_theme(call, folder ? std::optional(*folder) : std::nullopt);
        co_return json_response(reply_status(kept), std::move(kept.json), request.version());
    }
    asio::post(main_loop_, [this, call = std::move(call)]() mutable {
        commands::invoke_handler(std::move(call), runtime_);
    });
    error_code ec;
    commands::Reply reply = co_await replies->async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        co_return failure_response(http::status::service_unavailable, "the host is stopping",
                                   request.version());
    co_return json_response(reply_status(reply), std::move(reply.json), request.version());
}

asio::awaitable<void> HttpServer::stream_events(boost::beast::tcp_stream& stream,
                                                std::optional<std::uint64_t> last_seen) {
    stream.expires_never();
    auto wake = std::make_shared<WakeChannel>(co_await asio::this_coro::executor, 1);
    // A pending wake-up is enough: the queue is drained whole each time.
    auto queue = events_.subscribe([wake] { wake->try_send(error_code{}); }, last_seen);
    // A browser's EventSource comes back soon after a dropped stream, naming the last id it got.
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "Connection: close\r\n\r\n: connected\n\nretry: 500\n\n";
    wake->try_send(error_code{});  // what it missed, if anything, goes first
    error_code ec;
    co_await asio::async_write(stream, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
    while (!ec) {
        co_await wake->async_receive(asio::redirect_error(asio::use_awaitable, ec));
        if (queue->is_dropped()) break;  // it fell too far behind: its stream ends here
        // A reader that takes nothing for the idle time is let go, so its writes never wait for ever.
        stream.expires_after(idle_timeout_);
        for (const auto& frame : queue->take()) {
            if (ec) break;
            co_await asio::async_write(stream, asio::buffer(frame),
                                       asio::redirect_error(asio::use_awaitable, ec));
        }
        queue->sent();
        stream.expires_never();
    }
    events_.unsubscribe(queue);
}

}  // namespace morvik::test_host
