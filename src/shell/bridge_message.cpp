// Reading the bridge's message of one command call.
#include "shell/bridge_message.hpp"

#include <fmt/format.h>

#include "core/json_reader.hpp"

namespace morvik::shell {

namespace {

// The result is a std::unexpected, so the same call serves functions that return different Result
// types, here RawBytes and BridgeMessage.
std::unexpected<std::string> invalid(std::string_view cause) {
    return fail(fmt::format("invalid bridge message: {}", cause));
}

// An empty list gives an empty RawBytes, not an error. One bad item rejects the whole list: [0,
// 255] passes, [0, 256] fails at its second item.
Result<commands::RawBytes> bytes_of(const json::Value& list) {
    if (list.kind != json::Kind::Array) return invalid("bytes must be a list");
    commands::RawBytes raw;
    raw.bytes.reserve(list.items.size());
    for (const auto& item : list.items) {
        if (item.kind != json::Kind::Unsigned || item.unsigned_number > 255)
            return invalid("bytes must be 0 to 255");
        raw.bytes.push_back(static_cast<std::uint8_t>(item.unsigned_number));
    }
    return raw;
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
    auto message = json::parse_json(text);
    if (!message) return invalid(message.error());
    const json::Value* command = message->find("cmd");
    if (!command || command->kind != json::Kind::String) return invalid("no command name");
    // A "bytes" member wins over "args": when both are present, "args" is ignored.
    if (const json::Value* bytes = message->find("bytes")) {
        auto raw = bytes_of(*bytes);
        // The error passes on as it is, because bytes_of already built it through invalid;
        // wrapping it again would double the prefix.
        if (!raw) return std::unexpected(raw.error());
        return BridgeMessage{command->text, std::move(*raw)};
    }
    const json::Value* args = message->find("args");
    // A call without "args" gets an empty object as its body.
    return BridgeMessage{command->text, args ? *args : json::Value::object()};
}

}  // namespace morvik::shell
