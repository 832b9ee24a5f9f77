// One command call as the window shell (or the headless test host) delivers it.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "app/app_handle.hpp"
#include "app/app_window.hpp"
#include "commands/dispatch/responder.hpp"
#include "core/json_value.hpp"

namespace morvik::commands {

// A call's raw byte body, which no command of the table accepts.
struct RawBytes {
    std::vector<std::uint8_t> bytes;
};

// The argument record (normally an object; any JSON value may come), or raw bytes.
using CallBody = std::variant<json::Value, RawBytes>;

struct CommandCall {
    std::string name;
    CallBody body;
    // Lives as long as the program: bodies emit events and reach registered state through it.
    app::AppHandle* app = nullptr;
    // The calling window; none when the web view does not belong to one.
    app::AppWindow* window = nullptr;
    std::unique_ptr<Responder> responder;
    // Set when a newer read replaced this one or the window gave it up (superseded_reads.hpp).
    std::stop_token stop{};
};

}  // namespace morvik::commands
