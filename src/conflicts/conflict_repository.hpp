// Opening a repository for a conflict operation: its folder only, with a work tree.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::conflicts {

struct ConflictRepository {
    git::Repository repo;
    std::filesystem::path work_tree;  // the work-tree folder, without a trailing separator
};

// Errors: "could not open the repository: {cause}", "a bare repository has no working tree".
Result<ConflictRepository> open_conflict_repository(const std::string& folder);

}  // namespace morvik::conflicts
