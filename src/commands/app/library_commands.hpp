// The library commands: reading the library and the sixteen edits of its profiles, projects,
// repository entries and settings. Every edit runs through edit_library and answers the whole
// library after the change; a refusal answers its text and changes nothing.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "gitconfig/git_settings.hpp"
#include "library/library.hpp"

namespace morvik::commands {

using library::Library;

// A copy of the live library. Error: "library lock poisoned".
Result<Library> get_library(app::AppState& state);

Result<Library> create_profile(app::AppState& state, const std::string& name, const std::string& color);

// Name, colour, key path and agent; then the merge-commit flag when given; then the identity.
Result<Library> update_profile(app::AppState& state, const std::string& profile_id, const std::string& name,
                               const std::string& color, const std::optional<std::string>& ssh_key_path,
                               bool use_agent, const std::optional<std::string>& author_name,
                               const std::optional<std::string>& author_email,
                               std::optional<bool> always_merge_commit);

Result<Library> delete_profile(app::AppState& state, const std::string& profile_id);
Result<Library> create_project(app::AppState& state, const std::string& profile_id, const std::string& name);
Result<Library> rename_project(app::AppState& state, const std::string& project_id, const std::string& name);
Result<Library> delete_project(app::AppState& state, const std::string& project_id);
Result<Library> move_project(app::AppState& state, const std::string& project_id,
                             const std::string& profile_id);
Result<Library> add_repository(app::AppState& state, const std::string& profile_id,
                               const std::optional<std::string>& project_id, const std::string& path);

// Removes every entry with the id; nothing on disk is touched. Error: "no such repository".
Result<Library> remove_repository(app::AppState& state, const std::string& repo_id);

Result<Library> move_repository(app::AppState& state, const std::string& repo_id,
                                const std::string& profile_id, const std::optional<std::string>& project_id);
Result<Library> set_project_auth(app::AppState& state, const std::string& project_id,
                                 const std::optional<std::string>& ssh_key_path,
                                 std::optional<bool> use_agent);
Result<Library> set_repository_auth(app::AppState& state, const std::string& repo_id,
                                    const std::optional<std::string>& ssh_key_path,
                                    std::optional<bool> use_agent);
Result<Library> set_merge_commit(app::AppState& state, const std::string& kind, const std::string& id,
                                 std::optional<bool> value);
Result<Library> set_git_settings(app::AppState& state, const std::string& kind,
                                 const std::optional<std::string>& id,
                                 const gitconfig::GitSettingsLayer& settings);
Result<Library> trust_folder(app::AppState& state, const std::string& path);

}  // namespace morvik::commands
