// How every JSON answer of an LFS server is read: each member of a record at most once, of the
// listed type, required members present; a fault names the record.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/json_value.hpp"
#include "core/result.hpp"

namespace morvik::lfs {

// Thrown inside a reader only and turned into its error at the reader's edge.
struct Unreadable {
    std::string cause;
};

class WireRecord {
public:
    WireRecord(const json::Value& value, std::string_view record);
    const json::Value* find(std::string_view key) const { return value_->find(key); }
    const json::Value& required(std::string_view key) const;
    [[noreturn]] void wrong(std::string_view key, std::string_view expected) const;
    std::string text(std::string_view key, const json::Value& value) const;
    // The member as a string, or the fallback when it is absent; null is a wrong type.
    std::string text_or(std::string_view key, std::string fallback) const;
    // The member as a string, or none when absent or null.
    std::optional<std::string> optional_text(std::string_view key) const;

private:
    const json::Value* value_ = nullptr;
    std::string_view record_;
};

}  // namespace morvik::lfs
