// The endpoint's listening Unix socket: bound at the endpoint's path with mode 0600, so that only
// this user reaches it, and only once: a live endpoint of the same name keeps its socket.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/file_descriptor.hpp"
#include "core/result.hpp"

namespace morvik::mcp {

// A listening socket at `path`. A socket file left there by a program that ended (connecting to
// it is refused) is removed and bound again. Error: "could not listen on {pipe_name}: {cause}",
// also when another live endpoint answers on the path.
Result<FileDescriptor> listen_on_agent_socket(const std::filesystem::path& path, std::string_view pipe_name);

// Whether the peer of a connected Unix socket runs as this user (SO_PEERCRED).
bool is_peer_this_user(int fd);

}  // namespace morvik::mcp
