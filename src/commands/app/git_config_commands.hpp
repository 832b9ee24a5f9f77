// The settings screen's read-only Git configuration commands: the generated files of one scope,
// the proposal from the user's own git configuration, and a repository's own entries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "gitconfig/import_git_config.hpp"
#include "gitconfig/repository_config_entries.hpp"

namespace morvik::commands {

// The generated files of the program level (no id) or of one library repository, as one text;
// "" when none can be read. Never fails.
std::string generated_git_config(app::AppState& state, const std::optional<std::string>& repo_id);

// What the user's own git configuration would fill in; nothing is stored. Never fails.
gitconfig::GitConfigImport import_git_config_preview();

// The entries of the repository's own configuration file and the files it includes. Errors:
// "could not open {path}: {cause}", libgit2's message.
Result<std::vector<gitconfig::OwnConfigEntry>> repository_own_config(const std::string& path);

}  // namespace morvik::commands
