// The relay: two copies on the one session task; the endpoint's end ends both.
#include "mcp/pump_stdio.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace morvik::mcp {
namespace {

namespace asio = boost::asio;
constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

// Standard input or output as an Asio stream. Asio makes the descriptor non-blocking and would
// close it; both are undone at the end, since the descriptor is shared with the agent's side.
class BorrowedStream {
public:
    BorrowedStream(const asio::any_io_executor& executor, int fd)
        : fd_(fd), flags_(::fcntl(fd, F_GETFL)), stream_(executor) {
        boost::system::error_code error;
        stream_.assign(fd, error);
    }
    ~BorrowedStream() {
        if (stream_.is_open()) stream_.release();
        if (flags_ != -1) ::fcntl(fd_, F_SETFL, flags_);
    }
    BorrowedStream(const BorrowedStream&) = delete;
    BorrowedStream& operator=(const BorrowedStream&) = delete;

    bool is_open() const { return stream_.is_open(); }
    asio::posix::stream_descriptor& stream() { return stream_; }

private:
    int fd_;
    int flags_;
    asio::posix::stream_descriptor stream_;
};

template <class From, class To>
asio::awaitable<void> copy(From& from, To& to) {
    std::array<char, 8192> buffer;
    for (;;) {
        auto [read_error, count] = co_await from.async_read_some(asio::buffer(buffer), as_result);
        if (read_error) co_return;
        auto [write_error, written] =
            co_await asio::async_write(to, asio::buffer(buffer.data(), count), as_result);
        if (write_error) co_return;
    }
}

// Standard input to the endpoint. When the agent's input ends, the endpoint is told so (its write
// side shut) and the answers still under way keep coming until the endpoint closes; this branch
// then waits to be abandoned.
asio::awaitable<void> send_input(asio::posix::stream_descriptor& input,
                                 asio::local::stream_protocol::socket& pipe) {
    co_await copy(input, pipe);
    boost::system::error_code ignored;
    pipe.shutdown(asio::socket_base::shutdown_send, ignored);
    asio::steady_timer never{co_await asio::this_coro::executor, asio::steady_timer::time_point::max()};
    co_await never.async_wait(as_result);
}

}  // namespace

asio::awaitable<void> pump_stdio(asio::local::stream_protocol::socket& pipe, std::string already_read) {
    using asio::experimental::awaitable_operators::operator||;
    auto executor = co_await asio::this_coro::executor;
    BorrowedStream input(executor, STDIN_FILENO);
    BorrowedStream output(executor, STDOUT_FILENO);
    if (!input.is_open() || !output.is_open()) co_return;
    // The endpoint may put its first answers right behind the welcome: they are the agent's before
    // anything else.
    if (!already_read.empty()) {
        auto [error, written] =
            co_await asio::async_write(output.stream(), asio::buffer(already_read), as_result);
        if (error) co_return;
    }
    // Standard output is written unbuffered, so nothing waits to be flushed at the end.
    co_await (send_input(input.stream(), pipe) || copy(pipe, output.stream()));
}

}  // namespace morvik::mcp
