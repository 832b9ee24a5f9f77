// libgit2's configuration search path, read from its options.
#include "git/opening/config_search_path.hpp"

#include "git/base/handles.hpp"

namespace morvik::git {

namespace fs = std::filesystem;

// Asks libgit2 for its search path at a level and splits that list into folders, from which the
// candidate file names and "~/" includes are built. Nothing here checks that a file exists. A
// failed query gives no folders.
std::vector<fs::path> config_search_folders(git_config_level_t level) {
    std::vector<fs::path> out;
    Buf dirs;
    if (git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, level, &dirs.raw) < 0) {
        git_error_clear();
        return out;
    }
    // The buffer may hold a null pointer when the path is empty.
    std::string_view list(dirs.raw.ptr ? dirs.raw.ptr : "", dirs.raw.size);
    while (!list.empty()) {
        auto end = list.find(GIT_PATH_LIST_SEPARATOR);
        auto dir = list.substr(0, end);
        if (!dir.empty()) out.emplace_back(dir);
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    }
    return out;
}

std::vector<fs::path> config_level_files() {
    const struct {
        git_config_level_t level;
        const char* file;
    } levels[] = {{GIT_CONFIG_LEVEL_GLOBAL, ".gitconfig"},
                  {GIT_CONFIG_LEVEL_XDG, "config"},
                  {GIT_CONFIG_LEVEL_SYSTEM, "gitconfig"},
                  {GIT_CONFIG_LEVEL_PROGRAMDATA, "config"}};
    std::vector<fs::path> files;
    for (const auto& [level, file] : levels)
        for (const auto& dir : config_search_folders(level)) files.push_back(dir / file);
    return files;
}

// With "/home/u" as first global folder, "~/x" becomes "/home/u/x". An absolute value replaces the
// parent folder, as `/` on paths does.
std::optional<fs::path> included_config_path(const fs::path& from, std::string_view value) {
    if (value.starts_with("~/")) {
        auto home = config_search_folders(GIT_CONFIG_LEVEL_GLOBAL);
        if (home.empty()) return std::nullopt;
        return home.front() / value.substr(2);
    }
    return from.parent_path() / value;
}

}  // namespace morvik::git
