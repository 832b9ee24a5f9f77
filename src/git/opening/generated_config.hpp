// The generated git configuration in use: which generated files each opened repository gets. Set
// by the settings subsystem after every generation, read by every repository open.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace morvik::git {

// What to attach to one repository.
struct GeneratedFiles {
    std::optional<std::filesystem::path> gitconfig;  // stands in for the global configuration
    std::optional<std::filesystem::path> over;       // beats the repository's own file
    friend bool operator==(const GeneratedFiles&, const GeneratedFiles&) = default;
};

struct GeneratedConfig {
    GeneratedFiles library;                       // for repositories outside the library: `over` only
    std::map<std::string, GeneratedFiles> repos;  // by repository_folder_key of the library folder
    std::set<std::string> repo_ids;               // the library repositories that have files of their own
    friend bool operator==(const GeneratedConfig&, const GeneratedConfig&) = default;
};

// Replaces the configuration in use; none: repositories open without generated files.
void replace_generated_config(std::optional<GeneratedConfig> config);

// A copy of the configuration in use.
std::optional<GeneratedConfig> current_generated_config();

// The files for a repository named by this folder (its work folder, or its git folder): the
// library repository's files when the folder (or, for a ".git" folder, its parent) is a library
// folder, else the library-level ones; none without a configuration in use.
std::optional<GeneratedFiles> generated_files_for(const std::filesystem::path& folder);

}  // namespace morvik::git
