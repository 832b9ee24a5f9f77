// The configuration git takes from the environment, above every file: GIT_CONFIG_COUNT with its
// GIT_CONFIG_KEY_<n> and GIT_CONFIG_VALUE_<n>, then GIT_CONFIG_PARAMETERS (what `git -c` hands
// the commands it starts). libgit2 1.5.1 reads neither.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

struct ConfigPair {
    std::string key;                   // section and name lower-case, the subsection as given
    std::optional<std::string> value;  // none: a name alone, a boolean true
};

// The pairs in git's order (a later one wins). Errors, git's own, for which git itself refuses
// to run: "bogus count in GIT_CONFIG_COUNT", "missing config key GIT_CONFIG_KEY_{n}", "missing
// config value GIT_CONFIG_VALUE_{n}", "bogus format in GIT_CONFIG_PARAMETERS", "invalid key: {key}".
Result<std::vector<ConfigPair>> environment_config();

// The value of `key` (in the form above) among the pairs, the last one winning.
std::optional<std::optional<std::string>> find_pair(const std::vector<ConfigPair>& pairs,
                                                    const std::string& key);

}  // namespace morvik::git
