// The argument list of a command row: decoded arguments, read from the argument record by key
// (arg::text("path")), and injected values that the front end never sends (inject::state()).
// Each descriptor gives the body one value, or the call's error text.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "commands/dispatch/command_call.hpp"
#include "core/json_record.hpp"
#include "core/nul_in_text.hpp"
#include "core/result.hpp"

namespace morvik::fleet {
struct Fleet;
}

namespace morvik::commands {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// "invalid args `{key}` for command `{command}`: {cause}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause);

// The argument of `command` under `key` in its record. Optional types (std::optional) are none
// when the key is absent or null; every other type needs the key. The cause of a bad value is the
// JSON reader's. A text holding NUL, anywhere in the value, is refused before any body sees it.
// The window's calls and the fleet's read their arguments here alike.
template <class T>
Result<T> decode_argument(const json::Value& record, std::string_view command, std::string_view key) {
    const json::Value* value = record.find(key);  // a record that is not an object holds no keys
    if (!value) {
        if constexpr (IsOptional<T>::value)
            return T{};
        else
            return fail(invalid_args_text(key, command,
                                          fmt::format("command {} missing required key {}", command, key)));
    }
    auto decoded = json::decode_value<T>(*value, json::Context{false});
    if (!decoded) return fail(invalid_args_text(key, command, decoded.error().text()));
    if (auto refused = nul_in_json_texts(*value)) return fail(invalid_args_text(key, command, *refused));
    return std::move(*decoded);
}

// An argument read from the call's record under its key (decode_argument).
template <class T>
struct DecodedArg {
    using Value = T;
    std::string_view key;

    Result<T> get(const CommandCall& call) const {
        const auto* record = std::get_if<json::Value>(&call.body);
        if (!record) {
            return fail(invalid_args_text(
                key, call.name,
                fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                            call.name, key)));
        }
        return decode_argument<T>(*record, call.name, key);
    }
};

namespace arg {

template <class T>
constexpr DecodedArg<T> of(std::string_view key) {
    return {key};
}
// Records (object or positional array form), tagged records, named choices and maps are read by
// their own description: arg::of<AlignPlan>("plan"), arg::of<std::optional<LogFilter>>("filter").
constexpr DecodedArg<std::string> text(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::optional<std::string>> opt_text(std::string_view key) {
    return {key};
}
constexpr DecodedArg<bool> flag(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::optional<bool>> opt_flag(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::uint32_t> u32(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::uint64_t> u64(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::optional<std::uint64_t>> opt_u64(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::vector<std::string>> texts(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::optional<std::vector<std::string>>> opt_texts(std::string_view key) {
    return {key};
}
constexpr DecodedArg<std::vector<std::uint64_t>> numbers(std::string_view key) {
    return {key};
}
// Any JSON value, null included, passed on unchanged.
constexpr DecodedArg<json::Value> value(std::string_view key) {
    return {key};
}

}  // namespace arg

// "no {type} is registered for `{key}` of command `{command}`"
std::string not_registered_text(std::string_view type, std::string_view key, std::string_view command);

// A value registered with the application at setup, found by its type.
template <class T>
struct RegisteredArg {
    using Value = std::reference_wrapper<T>;
    std::string_view key;        // the name errors know it by
    std::string_view type_name;  // as errors name the type

    Result<Value> get(const CommandCall& call) const {
        auto found = call.app->registry().find<T>();
        if (!found) return fail(not_registered_text(type_name, key, call.name));
        // Registered values live as long as the program.
        return std::ref(*found);
    }
};

// The application handle; never fails.
struct AppArg {
    using Value = std::reference_wrapper<app::AppHandle>;
    Result<Value> get(const CommandCall& call) const { return std::ref(*call.app); }
};

// The call's stop token: stop is requested once a newer read replaced it; never fails.
struct StopArg {
    using Value = std::stop_token;
    Result<Value> get(const CommandCall& call) const { return call.stop; }
};

// The calling window. Error: "the calling web view does not belong to a window".
struct WindowArg {
    using Value = std::reference_wrapper<app::AppWindow>;
    Result<Value> get(const CommandCall& call) const {
        if (!call.window) return fail("the calling web view does not belong to a window");
        return std::ref(*call.window);
    }
};

namespace inject {

template <class T>
constexpr RegisteredArg<T> registered(std::string_view key, std::string_view type_name) {
    return {key, type_name};
}
constexpr RegisteredArg<app::AppState> state() {
    return {"state", "AppState"};
}
constexpr RegisteredArg<fleet::Fleet> fleet() {
    return {"fleet", "Fleet"};
}
constexpr AppArg app() {
    return {};
}
constexpr WindowArg window() {
    return {};
}
constexpr StopArg stop() {
    return {};
}

}  // namespace inject

}  // namespace morvik::commands
