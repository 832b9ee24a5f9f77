// Turning a body's result into the reply: a value written as JSON, null for nothing, or the error
// text as a JSON string.
#pragma once

#include <string>
#include <type_traits>

#include "commands/dispatch/responder.hpp"
#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::commands {

Reply success_reply(const json::Value& value);
Reply failure_reply(const std::string& text);

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<std::expected<T, std::string>> : std::true_type {};

// Bodies answer Result<T>, Status, or a plain value: as JSON, null for nothing.
template <class R>
Result<json::Value> value_of(const R& result) {
    if constexpr (IsResult<R>::value) {
        if (!result) return fail(result.error());
        if constexpr (std::is_void_v<typename R::value_type>)
            return json::Value::null();
        else
            return json::encode(*result);
    } else {
        return json::encode(result);
    }
}

Reply reply_of(const Result<json::Value>& answer);

}  // namespace morvik::commands
