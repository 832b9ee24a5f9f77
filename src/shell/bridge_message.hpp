// The message the page's bridge posts for one command call: the JSON text
// {"cmd": name, "args": record} or {"cmd": name, "bytes": [0-255, ...]}.
#pragma once

#include <string>
#include <string_view>

#include "commands/dispatch/command_call.hpp"
#include "core/result.hpp"

namespace morvik::shell {

struct BridgeMessage {
    std::string command;
    commands::CallBody body;
};

// Errors: "invalid bridge message: {cause}".
Result<BridgeMessage> parse_bridge_message(std::string_view text);

}  // namespace morvik::shell
