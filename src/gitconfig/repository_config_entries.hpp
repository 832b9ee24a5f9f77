// What a repository's own configuration file sets, for the settings screen.
#pragma once

#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::gitconfig {

struct OwnConfigEntry {
    std::string key;  // the full key as libgit2 lists it
    std::string value;
    bool included = false;  // from a file the repository's file includes
    friend bool operator==(const OwnConfigEntry&, const OwnConfigEntry&) = default;
};

constexpr auto json_shape(json::Tag<OwnConfigEntry>) {
    using json::field;
    return json::record<OwnConfigEntry>("OwnConfigEntry", field("key", &OwnConfigEntry::key),
                                        field("value", &OwnConfigEntry::value),
                                        field("included", &OwnConfigEntry::included));
}

// The entries of the repository's local level (its own file and the files it includes) in
// libgit2's order, without entries whose key or value is not UTF-8; an entry written without "="
// shows "true", as git reads it; the password of a URL in a key or value shows as "***". The generated files
// sit on other levels and never show. Errors: "could not open {path}: {cause}", libgit2's message.
Result<std::vector<OwnConfigEntry>> repository_config_entries(const std::string& path);

}  // namespace morvik::gitconfig
