// The wrapper texts of argument failures; the causes come from the JSON reader.
#include "commands/dispatch/arguments.hpp"

namespace morvik::commands {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

std::string not_registered_text(std::string_view type, std::string_view key, std::string_view command) {
    return fmt::format("no {} is registered for `{}` of command `{}`", type, key, command);
}

}  // namespace morvik::commands
