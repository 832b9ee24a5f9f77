// The fixed table of named commands the front end calls, one row per command, sorted by name.
#pragma once

#include <span>
#include <string_view>

#include "commands/dispatch/command.hpp"

namespace morvik::commands {

std::span<const Command> command_table();

// The row named exactly so (whole bytes: no prefix, case folding or alias), or none.
const Command* find_command(std::string_view name);

}  // namespace morvik::commands
