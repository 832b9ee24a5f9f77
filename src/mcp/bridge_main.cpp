// The bridge's entry, on a single-threaded Asio runtime.
#include "mcp/bridge_main.hpp"

#include <fcntl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "core/default_data_folder.hpp"
#include "mcp/agent_pipe_name.hpp"
#include "mcp/bridge_session.hpp"

namespace morvik::mcp {
namespace {

int report(const std::string& text) {
    const std::string line = "morvik --mcp-bridge: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 2;
}

// A socket made while descriptor 0, 1 or 2 is closed would take its number, and the relay would
// then write the agent's own stream back into the endpoint.
void occupy_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
    }
}

}  // namespace

std::optional<std::filesystem::path> data_folder_for_bridge() {
    auto folder = default_data_folder();
    if (!folder) return std::nullopt;
    return *folder;
}

int bridge_main(const std::optional<std::filesystem::path>& data_dir) {
    const auto folder = data_dir ? data_dir : data_folder_for_bridge();
    if (!folder) return report("no data folder on this machine");
    const std::string pipe_name = agent_pipe_name(*folder);

    occupy_closed_standard_streams();
    // A closed standard output or pipe must end the relay as a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::optional<boost::asio::io_context> runtime;
    try {
        runtime.emplace(1);
    } catch (const std::exception& error) {
        return report(error.what());
    }
    int code = 1;
    boost::asio::co_spawn(*runtime, bridge_session(pipe_name), [&code](std::exception_ptr fault, int answer) {
        if (fault) std::rethrow_exception(fault);
        code = answer;
    });
    runtime->run();
    return code;
}

}  // namespace morvik::mcp
