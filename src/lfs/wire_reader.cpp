// Reading LFS answers.
#include "lfs/wire_reader.hpp"

#include <set>

namespace morvik::lfs {

// Keeps a pointer to the value and a view of the record's name, not copies, so both must outlive
// this object. Repeated keys are refused here, once, so that every later lookup has a single
// possible answer.
WireRecord::WireRecord(const json::Value& value, std::string_view record) : value_(&value), record_(record) {
    if (!value.is_object()) throw Unreadable{fmt::format("invalid type: expected {}", record_)};
    std::set<std::string_view> seen;
    for (const auto& member : value.members)
        if (!seen.insert(member.key).second)
            throw Unreadable{fmt::format("duplicate field `{}` in {}", member.key, record_)};
}

const json::Value& WireRecord::required(std::string_view key) const {
    const json::Value* found = find(key);
    if (!found) throw Unreadable{fmt::format("missing field `{}` in {}", key, record_)};
    return *found;
}

// Always throws, which is what lets text() read value.text after its check without a branch for
// the wrong kind.
void WireRecord::wrong(std::string_view key, std::string_view expected) const {
    throw Unreadable{fmt::format("invalid type for `{}`: expected {} in {}", key, expected, record_)};
}

std::string WireRecord::text(std::string_view key, const json::Value& value) const {
    if (value.kind != json::Kind::String) wrong(key, "a string");
    return value.text;
}

std::string WireRecord::text_or(std::string_view key, std::string fallback) const {
    const json::Value* found = find(key);
    // A member that is present but null still goes through text() and throws there; the fallback
    // stands in for absence only.
    return found ? text(key, *found) : fallback;
}

std::optional<std::string> WireRecord::optional_text(std::string_view key) const {
    const json::Value* found = find(key);
    if (!found || found->is_null()) return std::nullopt;
    return text(key, *found);
}

}  // namespace morvik::lfs
