// The agent endpoint's name. The folder is normalised as on Windows (backslashes, no case), so
// that one data folder gives one name however it is written.
#include "mcp/agent_pipe_name.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "core/unicode_text.hpp"

namespace morvik::mcp {
namespace {

// USERNAME is what Windows sets; USER is its usual name here.
std::string user_name_from_environment() {
    const char* value = std::getenv("USERNAME");
    if (!value) value = std::getenv("USER");
    if (!value || !is_valid_utf8(value)) return {};
    return value;
}

}  // namespace

std::uint64_t fnv1a_64(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string agent_pipe_key(std::string_view user_name, const std::filesystem::path& folder) {
    std::string text = replace_invalid_utf8(folder.native());
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return unicode_lower(user_name) + "\n" + unicode_lower(text);
}

std::string agent_pipe_name(const std::filesystem::path& folder) {
    return fmt::format("morvik-mcp-{:016x}", fnv1a_64(agent_pipe_key(user_name_from_environment(), folder)));
}

}  // namespace morvik::mcp
