// Inside the agent endpoint: what the listener and every connection share. Nothing here owns an
// object of the runtime (sockets, strands), because the endpoint may outlive the runtime at exit;
// the sockets belong to the tasks, which the runtime ends with itself.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mcp/agent_endpoint.hpp"

namespace morvik::mcp {

// Whether the runtime still runs; work is handed to it only under this lock, so nothing is posted
// to a runtime being destroyed.
class RuntimeLiveness {
public:
    // Runs `hand_over` (which posts to the runtime) unless the runtime has shut down.
    void while_alive(const std::function<void()>& hand_over);
    void end();

private:
    std::mutex mutex_;
    bool alive_ = true;
};

std::shared_ptr<RuntimeLiveness> liveness_of(boost::asio::io_context& io);

class AgentConnection;
using AgentSocket = boost::asio::local::stream_protocol::socket;
using AgentAcceptor = boost::asio::local::stream_protocol::acceptor;

struct AgentServer {
    AgentServerServices services;
    std::string pipe_name;
    std::filesystem::path socket_path;
    std::shared_ptr<RuntimeLiveness> runtime;

    std::mutex mutex;  // guards what follows; never held across a wait
    bool stopped = false;
    std::weak_ptr<AgentAcceptor> acceptor;
    std::vector<std::weak_ptr<AgentConnection>> connections;
};

// Serves one accepted connection: the handshake, then its requests, until it ends or is aborted.
boost::asio::awaitable<void> serve_agent_connection(std::shared_ptr<AgentServer> server, AgentSocket socket);

// Ends the connection, if it still runs, on its own strand: nothing more is read or written.
void abort_agent_connection(const std::weak_ptr<AgentConnection>& connection, RuntimeLiveness& runtime);

}  // namespace morvik::mcp
