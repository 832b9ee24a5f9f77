// Starting and stopping the agent endpoint, and its listener.
#include "mcp/agent_endpoint.hpp"

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#include "core/logging.hpp"
#include "mcp/agent_pipe_name.hpp"
#include "mcp/agent_server.hpp"
#include "mcp/agent_socket_listen.hpp"
#include "mcp/agent_socket_path.hpp"

namespace morvik::mcp {

namespace asio = boost::asio;

namespace {

// Opens the agent socket, accepts connections on it and takes it all down again.
// start_agent_endpoint sets up the shared AgentServer and spawns the accept loop, which starts a
// detached task on its own strand for each accepted peer of the same user. The loop, those tasks
// and the AgentEndpoint handle all hold that AgentServer, whose mutex guards its stopped flag,
// acceptor and connection list. stop() sets the flag first, then posts the closing work to the
// strands, through RuntimeLiveness so that nothing is posted to an io_context that has shut down.
constexpr auto as_result = asio::as_tuple(asio::use_awaitable);
constexpr const char* log_target = "morvik_lib::mcp::server";

// Ends the runtime's liveness when the io_context shuts down.
class LivenessService : public asio::execution_context::service {
public:
    using key_type = LivenessService;
    static inline asio::execution_context::id id;
    explicit LivenessService(asio::execution_context& context) : service(context) {}
    // Shared, because each AgentServer keeps a copy and may outlive the io_context that owns this
    // service.
    std::shared_ptr<RuntimeLiveness> liveness = std::make_shared<RuntimeLiveness>();

private:
    void shutdown() override { liveness->end(); }
};

asio::awaitable<void> listen_agent_socket(std::shared_ptr<AgentServer> server,
                                          std::shared_ptr<AgentAcceptor> acceptor) {
    for (;;) {
        auto [error, socket] =
            co_await acceptor->async_accept(asio::make_strand(server->services.io), as_result);
        // Closing the acceptor cancels a pending accept; the is_open test also catches a close
        // that came during the pause below or after an accept had already completed.
        if (error == asio::error::operation_aborted || !acceptor->is_open()) co_return;
        if (error) {
            log_warn(log_target, "mcp: connection failed: {}", error.message());
            // Out of descriptors, say: wait a little rather than spin.
            asio::steady_timer pause{acceptor->get_executor(), std::chrono::milliseconds(100)};
            co_await pause.async_wait(as_result);
            continue;
        }
        // The socket's folder and mode keep others out already; the peer's uid makes sure.
        if (!is_peer_this_user(socket.native_handle())) {
            log_warn(log_target, "mcp: refused a connection of another user");
            continue;
        }
        AgentSocket connection{std::move(socket)};
        // Taken before the call below: argument order is unspecified, so the socket might already
        // be moved from when its executor is read.
        auto executor = connection.get_executor();
        asio::co_spawn(executor, serve_agent_connection(server, std::move(connection)), asio::detached);
    }
}

}  // namespace

void RuntimeLiveness::while_alive(const std::function<void()>& hand_over) {
    std::lock_guard lock{mutex_};
    // Runs under the lock, so end() waits until a hand-over in progress is done, and later ones
    // are skipped.
    if (alive_) hand_over();
}

void RuntimeLiveness::end() {
    std::lock_guard lock{mutex_};
    alive_ = false;
}

std::shared_ptr<RuntimeLiveness> liveness_of(asio::io_context& io) {
    // use_service creates the service on first use and then returns the same one, so endpoints on
    // one io_context share one liveness.
    return asio::use_service<LivenessService>(io).liveness;
}

AgentEndpoint::AgentEndpoint(std::shared_ptr<AgentServer> server) : server_(std::move(server)) {}
AgentEndpoint::AgentEndpoint(AgentEndpoint&&) noexcept = default;
AgentEndpoint& AgentEndpoint::operator=(AgentEndpoint&& other) noexcept {
    if (this != &other) {
        // The endpoint held so far must be stopped first: its accept loop owns its own references
        // and would go on without this handle.
        stop();
        server_ = std::move(other.server_);
    }
    return *this;
}
AgentEndpoint::~AgentEndpoint() {
    stop();
}

const std::string& AgentEndpoint::pipe_name() const {
    return server_->pipe_name;
}

void AgentEndpoint::stop() {
    // Emptying server_ makes a repeated stop() return at once, as when the destructor follows an
    // explicit stop.
    auto server = std::exchange(server_, nullptr);
    if (!server) return;
    std::weak_ptr<AgentAcceptor> acceptor;
    std::vector<std::weak_ptr<AgentConnection>> connections;
    {
        // Connections check the flag under this same mutex before they join the list or register,
        // so each is either in the list taken here or ends by itself.
        std::lock_guard lock{server->mutex};
        server->stopped = true;
        acceptor = server->acceptor;
        connections = std::move(server->connections);
    }
    // The path is free at once for the next start; the socket itself closes on its own strand.
    ::unlink(server->socket_path.c_str());
    server->runtime->while_alive([&] {
        if (auto alive = acceptor.lock()) {
            // The captured pointer keeps the acceptor alive until the close has run on its strand.
            asio::post(alive->get_executor(), [alive] {
                boost::system::error_code ignored;
                alive->close(ignored);
            });
        }
    });
    // Handshakes still under way end too, not only the connections of registered agents.
    for (const auto& connection : connections) abort_agent_connection(connection, *server->runtime);
    // Comes after the flag is set, so no agent can register once the registry has been emptied.
    disconnect_all_agents(*server->services.registry);
}

Result<AgentEndpoint> start_agent_endpoint(const std::filesystem::path& data_folder,
                                           AgentServerServices services) {
    const std::string name = agent_pipe_name(data_folder);
    auto path = agent_socket_path(name);
    if (!path) return fail(path.error());
    auto listening = listen_on_agent_socket(*path, name);
    if (!listening) return fail(listening.error());

    auto runtime = liveness_of(services.io);
    auto server = std::make_shared<AgentServer>(std::move(services), name, *path, std::move(runtime));
    auto acceptor = std::make_shared<AgentAcceptor>(asio::make_strand(server->services.io),
                                                    asio::local::stream_protocol(), listening->release());
    {
        std::lock_guard lock{server->mutex};
        // Set before the loop is spawned, as stop() reaches the acceptor through this field.
        server->acceptor = acceptor;
    }
    auto executor = acceptor->get_executor();
    asio::co_spawn(executor, listen_agent_socket(server, acceptor), asio::detached);
    log_info(log_target, "mcp: listening on {}", name);
    return AgentEndpoint{std::move(server)};
}

void stop_agent_endpoint(AgentEndpoint endpoint) {
    endpoint.stop();
}

}  // namespace morvik::mcp
