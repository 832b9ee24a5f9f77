// Staging the one path whose result was written, which ends its conflict in the index.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::conflicts {

// Adds `file` from the work tree (its conflict entries become one entry at stage 0), or removes it
// from the index when the work tree has nothing there, and writes the index. Answers the command
// lines ("git add -- {file}"). Errors: "path must not be empty", "could not open {path}: {cause}",
// "a bare repository has no working tree", the library's error text.
// TODO(#17): call the engine's stage once it lands (it also passes LFS files through the LFS
// clean step), and remove this.
Result<std::vector<std::string>> stage_conflict_result(const std::string& folder, const std::string& file);

}  // namespace morvik::conflicts
