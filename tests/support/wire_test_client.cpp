/*
 * Connects to a WebSocket server over plain TCP or TLS and exchanges text messages with it. The
 * URL's scheme picks one of two Session types, which share one template and are reached through
 * the abstract Impl. Connecting and sending block, while receiving runs the session's io_context
 * for a limited time and keeps an unfinished read for the next call.
 */
#include "support/wire_test_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <stdexcept>

namespace morvik::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct Address {
    bool tls = false;
    std::string host, port, path;
};

Address parse_url(const std::string& url) {
    Address a;
    std::string rest;
    if (url.starts_with("ws://")) {
        rest = url.substr(5);
    } else if (url.starts_with("wss://")) {
        a.tls = true;
        rest = url.substr(6);
    } else {
        throw std::invalid_argument("not a WebSocket URL: " + url);
    }
    const auto slash = rest.find('/');
    // When there is no slash, npos makes substr take the whole rest.
    const std::string authority = rest.substr(0, slash);
    a.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const auto colon = authority.rfind(':');
    a.host = authority.substr(0, colon);
    a.port = colon == std::string::npos ? (a.tls ? "443" : "80") : authority.substr(colon + 1);
    return a;
}

}  // namespace

struct WireTestClient::Impl {
    virtual ~Impl() = default;
    virtual void send(const std::string& text) = 0;
    virtual WireReceived receive(std::chrono::milliseconds wait) = 0;
};

namespace {

// Stream is the layer below the WebSocket, a TCP stream or TLS over one; sending and receiving are
// the same for both.
template <class Stream>
class Session : public WireTestClient::Impl {
public:
    Session() : ws_(ioc_) {}
    // The TLS context lives as long as the stream that uses it.
    explicit Session(std::unique_ptr<asio::ssl::context> tls) : tls_(std::move(tls)), ws_(ioc_, *tls_) {}

    asio::io_context& context() { return ioc_; }
    websocket::stream<Stream>& ws() { return ws_; }

    void send(const std::string& text) override {
        ws_.text(true);
        ws_.write(asio::buffer(text));
    }

    WireReceived receive(std::chrono::milliseconds wait) override {
        // A WebSocket stream allows one read at a time, so a new one starts only after the last
        // has finished.
        if (!reading_) {
            reading_ = true;
            done_ = false;
            ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
                done_ = true;
                error_ = ec;
            });
        }
        // An io_context that has run out of work stays stopped, and run_for would return at once
        // without this restart.
        ioc_.restart();
        ioc_.run_for(wait);
        // The wait ended first: reading_ stays true, and the handler may still fire during a later
        // call.
        if (!done_) return {};
        reading_ = false;
        WireReceived got;
        // Any read error counts as the end of the connection; the close code stays 0 if the server
        // sent none.
        if (error_) {
            got.closed = true;
            got.close_code = ws_.reason().code;
            got.close_reason = std::string(ws_.reason().reason.c_str());
            return got;
        }
        got.text = beast::buffers_to_string(buffer_.data());
        // async_read appends to the buffer, so a message left there would become the start of the
        // next one.
        buffer_.consume(buffer_.size());
        return got;
    }

private:
    // Members are destroyed in reverse order, so the stream goes before the io_context and TLS
    // context it refers to.
    std::unique_ptr<asio::ssl::context> tls_;
    asio::io_context ioc_;
    websocket::stream<Stream> ws_;
    beast::flat_buffer buffer_;
    bool reading_ = false;
    bool done_ = false;
    beast::error_code error_;
};

using PlainSession = Session<beast::tcp_stream>;
using TlsSession = Session<beast::ssl_stream<beast::tcp_stream>>;

tcp::resolver::results_type resolve(asio::io_context& ioc, const Address& a) {
    tcp::resolver resolver(ioc);
    return resolver.resolve(a.host, a.port);
}

std::unique_ptr<WireTestClient::Impl> connect_plain(const Address& a) {
    auto session = std::make_unique<PlainSession>();
    beast::get_lowest_layer(session->ws()).connect(resolve(session->context(), a));
    session->ws().handshake(a.host + ":" + a.port, a.path);
    return session;
}

std::unique_ptr<WireTestClient::Impl> connect_tls(const Address& a, const std::filesystem::path& authority) {
    auto tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    tls->load_verify_file(authority.string());
    tls->set_verify_mode(asio::ssl::verify_peer);
    auto session = std::make_unique<TlsSession>(std::move(tls));
    auto& stream = session->ws().next_layer();
    // Checks that the certificate is made out to the host in the URL; it must be set before the
    // TLS handshake, which calls it.
    stream.set_verify_callback(asio::ssl::host_name_verification(a.host));
    if (!SSL_set_tlsext_host_name(stream.native_handle(), a.host.c_str()))
        throw std::runtime_error("cannot name the TLS host");
    // The layers open from the bottom up: TCP, then TLS, then the WebSocket upgrade inside it.
    beast::get_lowest_layer(session->ws()).connect(resolve(session->context(), a));
    stream.handshake(asio::ssl::stream_base::client);
    session->ws().handshake(a.host + ":" + a.port, a.path);
    return session;
}

}  // namespace

WireTestClient::WireTestClient(const std::string& url, const std::filesystem::path& authority) {
    const Address a = parse_url(url);
    impl_ = a.tls ? connect_tls(a, authority) : connect_plain(a);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
WireTestClient::~WireTestClient() = default;

void WireTestClient::send(const std::string& text) {
    impl_->send(text);
}

WireReceived WireTestClient::receive(std::chrono::milliseconds wait) {
    return impl_->receive(wait);
}

}  // namespace morvik::test
