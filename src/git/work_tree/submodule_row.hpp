// One submodule of a repository, nested ones included, with the state of its checkout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_record.hpp"

namespace morvik::git {

struct SubmoduleRow {
    std::string path;  // from the top repository, "/"-separated (outer/inner for a nested one)
    std::string name;
    std::optional<std::string> url;
    std::uint32_t depth = 1;
    std::optional<std::string> recorded;     // the commit the parent's HEAD tree records
    std::optional<std::string> checked_out;  // the commit the submodule's HEAD points at
    std::string state;                       // "in_sync", "moved", "not_set_up" or "changed"
    std::uint64_t ahead = 0;
    std::uint64_t behind = 0;
    friend bool operator==(const SubmoduleRow&, const SubmoduleRow&) = default;
};

inline constexpr const char* kInSync = "in_sync";
inline constexpr const char* kMoved = "moved";
inline constexpr const char* kNotSetUp = "not_set_up";
inline constexpr const char* kChanged = "changed";

constexpr auto json_shape(json::Tag<SubmoduleRow>) {
    using json::field;
    return json::record<SubmoduleRow>(
        "SubmoduleRow", field("path", &SubmoduleRow::path), field("name", &SubmoduleRow::name),
        field("url", &SubmoduleRow::url), field("depth", &SubmoduleRow::depth),
        field("recorded", &SubmoduleRow::recorded), field("checked_out", &SubmoduleRow::checked_out),
        field("state", &SubmoduleRow::state), field("ahead", &SubmoduleRow::ahead),
        field("behind", &SubmoduleRow::behind));
}

}  // namespace morvik::git
