// What applies to one repository of the library when its entry leaves a setting to its project
// and its profile: the Git settings layers, the SSH authentication and the merge-commit
// preference. Read only; the caller holds the library lock while it uses the answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/library.hpp"

namespace morvik::library {

// The repository's SSH key path and agent use, resolved as one pair.
struct RepositoryAuth {
    std::optional<std::string> ssh_key_path;
    bool use_agent = false;
    friend bool operator==(const RepositoryAuth&, const RepositoryAuth&) = default;
};

// The layers that apply, weakest first: the base, the library's, the profile's (when found), the
// project's (when set and found, whatever its profile), the entry's own. An unknown id gives the
// first two. The pointers are valid while the library is neither changed nor released.
std::vector<const GitSettingsLayer*> repository_layers(const GitSettingsLayer& base, const Library& library,
                                                       const std::string& repo_id);

// The first level that sets either the key path or the agent flag supplies both (an unset flag
// is false); the profile's pair when neither entry nor project sets one. None for an unknown id.
std::optional<RepositoryAuth> repository_auth(const Library& library, const std::string& repo_id);

// The entry's preference, else its project's, else its profile's, else false.
bool merge_commit_for(const Library& library, const std::string& repo_id);

}  // namespace morvik::library
