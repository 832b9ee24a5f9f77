// A boolean or a number setting of a repository's configuration.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

namespace morvik::git {

// The setting as git reads a boolean; `fallback` when it is unset, not a boolean, or the
// configuration cannot be read.
bool config_flag(git_repository* repo, const std::string& key, bool fallback);

// The same, from a configuration already open.
bool config_flag(git_config* config, const std::string& key, bool fallback);

// The setting as git reads a 32-bit number (with its k, m, g suffixes); none when it is unset or
// not a number.
std::optional<int> config_number(git_config* config, const std::string& key);

}  // namespace morvik::git
