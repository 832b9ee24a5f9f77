// The answer of every operation that can fail: a value, or the error text shown to the user.
#pragma once

#include <expected>
#include <string>

namespace morvik {

template <class T>
using Result = std::expected<T, std::string>;

// For operations that answer nothing on success.
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected(std::move(text));
}

}  // namespace morvik
