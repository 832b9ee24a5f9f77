// One layer of the program's own Git settings, as the library stores it under its key `git`.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/json_record.hpp"

namespace morvik::gitconfig {

// How a layer's list entries combine with the list the outer layers built.
enum class ListMode { Add, Replace };

struct ListValue {
    ListMode mode = ListMode::Add;
    std::vector<std::string> entries;
    friend bool operator==(const ListValue&, const ListValue&) = default;
};

// Three maps ordered by the bytes of their keys: `values` (choice and path settings by name),
// `lists` (list settings by name) and `raw` (any other git key as the user wrote it, to its value).
struct GitSettings {
    std::map<std::string, std::string> values;
    std::map<std::string, ListValue> lists;
    std::map<std::string, std::string> raw;

    bool empty() const { return values.empty() && lists.empty() && raw.empty(); }
    friend bool operator==(const GitSettings&, const GitSettings&) = default;
};

// The name the library and the other subsystems know the layer by.
using GitSettingsLayer = GitSettings;

constexpr auto json_shape(json::Tag<ListMode>) {
    return json::choices<ListMode>("ListMode", {{"add", ListMode::Add}, {"replace", ListMode::Replace}});
}

// Read from an object with both keys, or from an array of exactly mode and entries.
constexpr auto json_shape(json::Tag<ListValue>) {
    using json::field;
    return json::record<ListValue>("ListValue", field("mode", &ListValue::mode),
                                   field("entries", &ListValue::entries));
}

// Each map is written only when it is not empty, so an empty layer is "{}"; reading accepts an
// object with any of the three keys, or an array of up to three maps in this order.
constexpr auto json_shape(json::Tag<GitSettings>) {
    using json::field;
    return json::record<GitSettings>("GitSettings",
                                     field("values", &GitSettings::values).or_default().omit_when_empty(),
                                     field("lists", &GitSettings::lists).or_default().omit_when_empty(),
                                     field("raw", &GitSettings::raw).or_default().omit_when_empty());
}

}  // namespace morvik::gitconfig
