// The wrapper texts of argument failures; the causes come from the JSON reader.
#include "commands/arguments.hpp"

namespace morvik::commands {

// Words the refusals for command arguments and recognises, by key name and by content, path
// arguments that can't be used.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

// Case matters for the suffixes: "repoPath" counts as a path key, "repo_path" doesn't.
bool is_path_key(std::string_view key) {
    return key == "path" || key == "paths" || key.ends_with("Path") || key.ends_with("Paths");
}

std::optional<std::string> nul_in_path(std::string_view path) {
    // The position counts bytes from 0, so a NUL right after "a" is reported at 1.
    auto nul = path.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    return fmt::format("nul byte found in provided data at position: {}", nul);
}

std::string not_registered_text(std::string_view type, std::string_view key, std::string_view command) {
    return fmt::format("no {} is registered for `{}` of command `{}`", type, key, command);
}

}  // namespace morvik::commands
