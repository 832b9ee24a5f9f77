// The agent endpoint on Linux: a Unix domain socket named after the endpoint, in a folder that
// only this user can enter (the server also checks each peer's uid).
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace morvik::mcp {

// The folder itself when it is a folder of this user with mode 0700; created so when missing.
// Errors: "cannot create '{}': {}", "refusing '{}': it is not a folder", "refusing '{}': it
// belongs to another user", "refusing '{}': its mode is {}, not 0700".
Result<std::filesystem::path> private_socket_folder(const std::filesystem::path& folder);

// $XDG_RUNTIME_DIR when it is an absolute path, else the private folder /tmp/morvik-<uid>.
Result<std::filesystem::path> agent_socket_folder();

// The socket of the endpoint with this name (agent_pipe_name) in agent_socket_folder.
// Error, besides the folder's: "agent endpoint path is too long: '{}'".
Result<std::filesystem::path> agent_socket_path(std::string_view pipe_name);

}  // namespace morvik::mcp
