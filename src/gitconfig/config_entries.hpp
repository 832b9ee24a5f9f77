// The configuration entries that merged settings become, in the order they are written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gitconfig/merge_git_settings.hpp"

namespace morvik::gitconfig {

struct ConfigEntry {
    std::string key;  // the full configuration key
    std::string value;
    bool append = false;  // one more value of a multi-valued key instead of setting the key
    friend bool operator==(const ConfigEntry&, const ConfigEntry&) = default;
};

struct ScopeEntries {
    std::vector<ConfigEntry> main;  // for {scope}.gitconfig
    std::vector<ConfigEntry>
        over;  // for {scope}.over.gitconfig: the rows that beat the repository's own file
};

// Values by setting name, then core.excludesFile and core.attributesFile (when their list and
// file are there), the URL rewrites, the trusted folders, and last the raw entries by key.
ScopeEntries config_entries(const MergedGitSettings& merged, const std::optional<std::string>& ignore_file,
                            const std::optional<std::string>& attributes_file);

}  // namespace morvik::gitconfig
