// The agent endpoint while agent access is on: the listening socket and the tasks that serve the
// connected agents on the shared runtime.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "mcp/agent_registry.hpp"
#include "mcp/agent_tools.hpp"

namespace morvik::mcp {

struct AgentServer;

// What the endpoint serves agents with.
struct AgentServerServices {
    boost::asio::io_context& io;         // runs the listener and the connections
    boost::asio::thread_pool& blocking;  // runs each request, so tool calls may wait
    std::shared_ptr<const AgentTools> tools;
    std::shared_ptr<AgentRegistry> registry;
    // Called after a welcome, after initialize or introduce, and when a connection ends.
    std::function<void()> agents_changed;
};

// The running endpoint. It is stopped when it goes, so a dropped endpoint never keeps serving.
class AgentEndpoint {
public:
    explicit AgentEndpoint(std::shared_ptr<AgentServer> server);
    AgentEndpoint(AgentEndpoint&&) noexcept;
    AgentEndpoint& operator=(AgentEndpoint&&) noexcept;
    AgentEndpoint(const AgentEndpoint&) = delete;
    AgentEndpoint& operator=(const AgentEndpoint&) = delete;
    ~AgentEndpoint();

    const std::string& pipe_name() const;
    // Stops taking connections, ends every connection (handshakes included) and removes every
    // connected agent. Never waits for a task.
    void stop();

private:
    std::shared_ptr<AgentServer> server_;
};

// Listens on the socket of agent_pipe_name(data_folder) and logs "mcp: listening on {name}".
// Errors: "could not listen on {name}: {cause}", and those of agent_socket_path.
Result<AgentEndpoint> start_agent_endpoint(const std::filesystem::path& data_folder,
                                           AgentServerServices services);

void stop_agent_endpoint(AgentEndpoint endpoint);

}  // namespace morvik::mcp
