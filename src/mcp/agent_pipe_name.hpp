// The agent endpoint's name: both the application and the bridge derive it from the user name
// and the data folder, so nobody configures it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace morvik::mcp {

// 64-bit FNV-1a (offset basis 14695981039346656037, prime 1099511628211).
std::uint64_t fnv1a_64(std::string_view bytes);

// The text hashed into the name: the user name lower-cased, a line feed, then the folder as
// text (ill-formed UTF-8 replaced, every "/" turned into "\", trailing "\" removed) lower-cased.
// Both lower-cased by the full Unicode mapping.
std::string agent_pipe_key(std::string_view user_name, const std::filesystem::path& folder);

// "morvik-mcp-" and the FNV-1a hash of agent_pipe_key as 16 lower-case hexadecimal digits; the
// user name is USERNAME, else USER, else empty (also when not UTF-8). Never fails.
std::string agent_pipe_name(const std::filesystem::path& folder);

}  // namespace morvik::mcp
