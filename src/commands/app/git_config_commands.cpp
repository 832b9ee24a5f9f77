// Git configuration commands: thin bodies over the settings subsystem.
#include "commands/app/git_config_commands.hpp"

#include "gitconfig/generated_git_config.hpp"

namespace morvik::commands {

// Answers the settings screen's Git configuration requests by forwarding each to the gitconfig
// functions; only generated_git_config needs the application state, and it takes nothing from it
// but the data folder.
std::string generated_git_config(app::AppState& state, const std::optional<std::string>& repo_id) {
    return gitconfig::generated_git_config(app::data_folder_of(state), repo_id);
}

gitconfig::GitConfigImport import_git_config_preview() {
    return gitconfig::import_git_config_preview();
}

Result<std::vector<gitconfig::OwnConfigEntry>> repository_own_config(const std::string& path) {
    return gitconfig::repository_config_entries(path);
}

}  // namespace morvik::commands
