// Which library repository holds a folder: the innermost one, for the credentials of work
// started without a job (the submodule follow-up).
#pragma once

#include <string>
#include <vector>

#include "library/library.hpp"

namespace morvik::commands {

// Every "\" made "/", then trailing "/" removed; letter case kept.
std::string normalize_slashes(std::string text);

// The entry whose normalised path equals `normalized` or is a folder above it (at a separator);
// the longest stored path wins, the later entry between equals. Null when none holds it.
const library::RepoEntry* library_repo_for_path(const std::vector<library::RepoEntry>& repos,
                                                const std::string& normalized);

}  // namespace morvik::commands
