// Comparing repository folders component by component.
#include "git/opening/repository_folder_key.hpp"

#include <system_error>

namespace morvik::git {

std::string repository_folder_key(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    // Both calls clear the error when they succeed, so the unresolved folder is used only after
    // both have failed.
    if (error) resolved = std::filesystem::absolute(folder, error);
    if (error) resolved = folder;
    std::string key;
    if (resolved.has_root_directory()) key = "/";
    for (const auto& part : resolved.relative_path()) {
        // A trailing separator leaves an empty last part: "/srv/a/" walks "srv", "a" and "", and
        // gives "/srv/a".
        if (part.empty()) continue;
        if (!key.empty() && key.back() != '/') key += '/';
        key += part.string();
    }
    return key;
}

}  // namespace morvik::git
