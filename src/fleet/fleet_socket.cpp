// Connecting, reading and writing text frames over ws:// and wss://.
#include "fleet/fleet_socket.hpp"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "fleet/clock_alarm.hpp"

namespace morvik::fleet {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// Errors come back as values next to the result, so each step can look at the alarm first and then
// decide what the error means.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

struct Address {
    bool tls = false;
    std::string host, port, path;
};

std::optional<Address> parse_address(const std::string& url) {
    Address a;
    std::string rest;
    if (url.starts_with("ws://")) {
        rest = url.substr(5);
    } else if (url.starts_with("wss://")) {
        a.tls = true;
        rest = url.substr(6);
    } else {
        return std::nullopt;
    }
    const auto slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    a.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const auto colon = authority.rfind(':');
    // A colon before a closing bracket belongs to an IPv6 address. "[::1]:9000" has port 9000,
    // while "[::1]" has none and gets the scheme's default.
    const bool has_port = colon != std::string::npos && authority.find(']', colon) == std::string::npos;
    a.host = has_port ? authority.substr(0, colon) : authority;
    a.port = has_port ? authority.substr(colon + 1) : (a.tls ? "443" : "80");
    // The brackets belong to the URL's notation only; the resolver wants the bare address.
    if (a.host.starts_with('[') && a.host.ends_with(']')) a.host = a.host.substr(1, a.host.size() - 2);
    return a;
}

template <class Stream>
class Socket : public FleetSocket {
public:
    // The arguments go through to the stream layers: an io_context for the plain socket, an
    // io_context and a TLS context for the other.
    template <class... Layers>
    explicit Socket(Layers&&... layers) : ws_(std::forward<Layers>(layers)...) {
        // A ping restarts the wait for the next message.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            // Beast calls this while a read is in progress. The alarm exists only during a read
            // with a limit, so at other times a ping changes nothing.
            if (kind == websocket::frame_type::ping && alarm_ && limit_)
                alarm_->move_to(clock_now() + *limit_);
        });
    }
    websocket::stream<Stream>& ws() { return ws_; }

    asio::awaitable<SocketMessage> read(std::optional<std::chrono::milliseconds> limit) override {
        limit_ = limit;
        for (;;) {
            // A new buffer for each pass, so the bytes of a skipped binary message do not end up
            // in front of the next text.
            beast::flat_buffer buffer;
            if (limit)
                alarm_ = std::make_unique<ClockAlarm>(co_await asio::this_coro::executor,
                                                      clock_now() + *limit, [this] { cut_short(); });
            auto [ec, size] = co_await ws_.async_read(buffer, use_tuple);
            // Asked before the reset, which destroys the alarm, and before the error is looked at:
            // an alarm that rings cancels the read, which would otherwise be reported as
            // SocketFailed.
            const bool timed_out = alarm_ && alarm_->has_rung();
            alarm_.reset();
            if (timed_out) co_return SocketTimedOut{};
            if (ec == websocket::error::closed) {
                const auto& reason = ws_.reason();
                // A close message without a code gives no reason at all; one with a code gives its
                // text, which may be empty.
                if (reason.code == websocket::close_code::none) co_return SocketClosed{};
                co_return SocketClosed{std::string(reason.reason.c_str())};
            }
            // The peer went away without a WebSocket close message. stream_truncated is the TLS
            // form of this, an end without the TLS closing notice.
            if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) co_return SocketEnded{};
            if (ec) co_return SocketFailed{ec.message()};
            if (!ws_.got_text()) continue;
            co_return SocketText{beast::buffers_to_string(buffer.data())};
        }
    }

    asio::awaitable<Status> send_text(std::string text) override {
        ws_.text(true);
        // The text is the coroutine's own parameter, so the buffer stays valid until the write is
        // done. Beast allows one write at a time, so callers must await each send before the next.
        auto [ec, size] = co_await ws_.async_write(asio::buffer(text), use_tuple);
        if (ec) co_return fail(ec.message());
        co_return Status{};
    }

    asio::awaitable<void> close() override {
        // This limit runs on Beast's own timer, not on the program's clock, and keeps a peer that
        // never answers the close from holding the caller.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(5));
        co_await ws_.async_close(websocket::close_reason{}, use_tuple);
    }

    // Ends what waits on the socket at once: a limit on the program's clock has passed.
    void cut_short() { beast::get_lowest_layer(ws_).cancel(); }

private:
    websocket::stream<Stream> ws_;
    // Kept as a member so that the ping callback knows how far to move the deadline.
    std::optional<std::chrono::milliseconds> limit_;
    std::unique_ptr<ClockAlarm> alarm_;  // while a read with a limit waits
};

using PlainSocket = Socket<beast::tcp_stream>;
using TlsSocket = Socket<beast::ssl_stream<beast::tcp_stream>>;

// The TLS context outlives the stream that uses it: it is the socket's first member.
struct TlsHolder {
    asio::ssl::context context{asio::ssl::context::tls_client};
};
class OwnedTlsSocket : private TlsHolder, public TlsSocket {
public:
    explicit OwnedTlsSocket(asio::io_context& io) : TlsHolder(), TlsSocket(io, prepared(context)) {}

private:
    // Called while the base's arguments are evaluated, so the certificate settings are in the
    // context before the TLS stream is made from it.
    static asio::ssl::context& prepared(asio::ssl::context& context) {
        context.set_default_verify_paths();
        context.set_verify_mode(asio::ssl::verify_peer);
        return context;
    }
};

template <class S>
asio::awaitable<std::optional<std::string>> connect_and_upgrade(S& socket, const Address& a,
                                                                std::chrono::milliseconds limit) {
    auto& lowest = beast::get_lowest_layer(socket.ws());
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [rec, endpoints] = co_await resolver.async_resolve(a.host, a.port, use_tuple);
    if (rec) co_return rec.message();
    // Connecting, TLS and the upgrade, all within the limit on the program's clock.
    ClockAlarm alarm(executor, clock_now() + limit, [&socket] { socket.cut_short(); });
    // Tries the resolved endpoints in turn until one accepts; the alarm covers all the tries
    // together.
    auto [cec, endpoint] = co_await lowest.async_connect(endpoints, use_tuple);
    // The alarm is looked at before the error, here and after each later step, because cutting the
    // socket short shows up as a plain cancellation error.
    if (alarm.has_rung()) co_return "timeout";
    if (cec) co_return cec.message();
    // Only the TLS socket has a layer with a handshake and a native handle, so this part must not
    // be compiled for the plain one.
    if constexpr (std::is_same_v<S, OwnedTlsSocket>) {
        auto& stream = socket.ws().next_layer();
        // Checking the certificate chain alone would accept a valid certificate of another host.
        // The name check and the server name sent to the peer must both be set before the
        // handshake.
        stream.set_verify_callback(asio::ssl::host_name_verification(a.host));
        if (!SSL_set_tlsext_host_name(stream.native_handle(), a.host.c_str()))
            co_return "cannot name the TLS host";
        auto [tec] = co_await stream.async_handshake(asio::ssl::stream_base::client, use_tuple);
        if (alarm.has_rung()) co_return "timeout";
        if (tec) co_return tec.message();
    }
    // The Host header leaves out the scheme's default port: wss on 443 gives "example.org", on
    // 8443 "example.org:8443".
    const std::string host = a.port == (a.tls ? "443" : "80") ? a.host : a.host + ":" + a.port;
    auto [hec] = co_await socket.ws().async_handshake(host, a.path, use_tuple);
    if (alarm.has_rung()) co_return "timeout";
    if (hec) co_return hec.message();
    co_return std::nullopt;
}

}  // namespace

asio::awaitable<std::expected<std::unique_ptr<FleetSocket>, OpenFailed>> open_fleet_socket(
    std::string url, std::chrono::milliseconds limit) {
    auto address = parse_address(url);
    if (!address) co_return std::unexpected(OpenFailed{false, "not a WebSocket URL"});
    auto executor = co_await asio::this_coro::executor;
    auto& io = static_cast<asio::io_context&>(asio::query(executor, asio::execution::context));
    std::unique_ptr<FleetSocket> opened;
    std::optional<std::string> failure;
    if (address->tls) {
        auto socket = std::make_unique<OwnedTlsSocket>(io);
        failure = co_await connect_and_upgrade(*socket, *address, limit);
        // Moved even after a failure; the socket then goes away with this local when the error is
        // returned.
        opened = std::move(socket);
    } else {
        auto socket = std::make_unique<PlainSocket>(io);
        failure = co_await connect_and_upgrade(*socket, *address, limit);
        opened = std::move(socket);
    }
    // The text "timeout" is how connect_and_upgrade reports a rung alarm, so it must match here
    // for timed_out to be set. Any other text is passed on as the cause.
    if (failure) co_return std::unexpected(OpenFailed{*failure == "timeout", *failure});
    co_return opened;
}

}  // namespace morvik::fleet
