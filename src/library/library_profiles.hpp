// Editing the library's profiles. Each operation makes all its checks before it changes
// anything; errors are listed in the order they are checked.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "library/library.hpp"

namespace morvik::library {

// Appends a profile with a fresh id, the cleaned name and the colour as given; no key path,
// agent or identity, no merge commits, empty settings. Error: "name must not be empty".
Status create_profile(Library& library, const std::string& name, const std::string& color);

// Sets the cleaned name, the colour, the key path (blank: none) and the agent flag.
// Errors: "name must not be empty", "no such profile".
Status update_profile(Library& library, const std::string& profile_id, const std::string& name,
                      const std::string& color, const std::optional<std::string>& ssh_key_path,
                      bool use_agent);

// Sets the author name and e-mail, each trimmed; absent or blank clears it. Error: "no such profile".
Status set_profile_identity(Library& library, const std::string& profile_id,
                            const std::optional<std::string>& author_name,
                            const std::optional<std::string>& author_email);

// Removes the profile with its projects and repository entries; nothing on disk is touched.
// Error: "no such profile".
Status delete_profile(Library& library, const std::string& profile_id);

}  // namespace morvik::library
