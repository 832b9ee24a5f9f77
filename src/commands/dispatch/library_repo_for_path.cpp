// Byte-exact comparisons: a prefix counts only when it ends at a separator.
#include "commands/dispatch/library_repo_for_path.hpp"

#include <algorithm>

namespace morvik::commands {

// Finds the library entry whose folder holds a given path, comparing text only and never touching
// the disk.
std::string normalize_slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

const library::RepoEntry* library_repo_for_path(const std::vector<library::RepoEntry>& repos,
                                                const std::string& normalized) {
    const library::RepoEntry* best = nullptr;
    for (const auto& repo : repos) {
        const std::string folder = normalize_slashes(repo.path);
        // The added "/" keeps "/a/b" from holding "/a/bc", while "/a/b/c" still matches.
        const bool holds = folder == normalized || normalized.starts_with(folder + "/");
        if (holds && (!best || repo.path.size() >= best->path.size())) best = &repo;
    }
    // Points into the caller's `repos`, so it dangles once that vector reallocates or dies.
    return best;
}

}  // namespace morvik::commands
