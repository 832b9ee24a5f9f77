// libgit2's folders and process-wide configuration paths.
#include "gitconfig/git_folders.hpp"

#include <fmt/format.h>
#include <git2.h>

#include <system_error>

#include "core/private_folder.hpp"
#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/opening/libgit2_init.hpp"

namespace morvik::gitconfig {

namespace {

Status create_folder(const std::filesystem::path& folder) {
    if (auto error = create_private_folders(folder))
        return fail(fmt::format("could not create {}: {}", folder.string(), error.message()));
    return {};
}

// The text is returned as a string of its own so that callers can keep it alive while libgit2
// reads its c_str().
Result<std::string> libgit2_path(const std::filesystem::path& folder) {
    std::string text = folder.string();
    if (!is_valid_utf8(text)) return fail(fmt::format("{} is not valid UTF-8, which libgit2 needs", text));
    return text;
}

// c_str() hands over a C string, which ends at the first NUL, so libgit2 would take a shortened
// path for the whole one. The position counts from zero: a NUL after "ab" is reported as 2.
Status check_no_nul(const std::string& text) {
    if (auto nul = text.find('\0'); nul != std::string::npos)
        return fail(fmt::format("nul byte found in provided data at position: {}", nul));
    return {};
}

// `level_name` serves the error text only; `level` is what libgit2 acts on, so the pairs in
// configure_libgit2 have to match.
Status set_search_path(git_config_level_t level, const char* level_name,
                       const std::filesystem::path& folder) {
    auto path = libgit2_path(folder);
    if (!path) return std::unexpected(path.error());
    // git_libgit2_opts takes variable arguments, so the compiler doesn't check their number or
    // types against the option. This option expects the level and then a C string.
    if (int rc = git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, path->c_str()); rc < 0)
        return fail(fmt::format("could not set libgit2's {} config path: {}", level_name,
                                git::take_git_error(rc).text()));
    return {};
}

Status set_template_path(const std::filesystem::path& folder) {
    auto path = libgit2_path(folder);
    if (!path) return std::unexpected(path.error());
    if (auto checked = check_no_nul(*path); !checked) return checked;
    if (int rc = git_libgit2_opts(GIT_OPT_SET_TEMPLATE_PATH, path->c_str()); rc < 0)
        return fail(
            fmt::format("could not set libgit2's template folder: {}", git::take_git_error(rc).text()));
    return {};
}

}  // namespace

GitFolders git_folders(const std::filesystem::path& data_folder) {
    auto git = data_folder / "git";
    // Filled by position, and all six members are paths, so the compiler wouldn't notice a swap.
    // The order has to stay that of the GitFolders declaration: home, system, global, xdg,
    // programdata, templates.
    return {git / "home", git / "system",      git / "global",
            git / "xdg",  git / "programdata", git / "templates"};
}

// Folders come first, then libgit2's start, then its options. The options belong to the whole
// process, not to one repository, so every later open sees them.
Result<GitFolders> configure_libgit2(const std::filesystem::path& data_folder) {
    GitFolders folders = git_folders(data_folder);
    // `home` isn't listed itself; it comes into being as the parent of .ssh. The first folder that
    // can't be made ends the call before any libgit2 option is touched.
    for (const auto& folder : {folders.home / ".ssh", folders.system, folders.global, folders.xdg,
                               folders.programdata, folders.templates})
        if (auto made = create_folder(folder); !made) return std::unexpected(made.error());
    // Initialised first: libgit2 1.5.1 guesses its search paths at initialisation, which would
    // undo paths set before it.
    git::ensure_libgit2_initialised();
    // The table only refers to the paths in `folders`, which outlives it. Each level keeps its
    // search path apart, so a level missing here would keep the one libgit2 guessed.
    const struct {
        git_config_level_t level;
        const char* name;
        const std::filesystem::path& folder;
    } levels[] = {
        {GIT_CONFIG_LEVEL_PROGRAMDATA, "ProgramData", folders.programdata},
        {GIT_CONFIG_LEVEL_SYSTEM, "System", folders.system},
        {GIT_CONFIG_LEVEL_XDG, "XDG", folders.xdg},
        {GIT_CONFIG_LEVEL_GLOBAL, "Global", folders.global},
    };
    // The first failure ends the loop; levels set before it keep their new paths.
    for (const auto& level : levels)
        if (auto set = set_search_path(level.level, level.name, level.folder); !set)
            return std::unexpected(set.error());
    // libgit2 1.5.1 has no option for its home folder: it reads $HOME (for the SSH known-hosts
    // file), which the application points at `home` before any thread starts (program_home.hpp).
    if (auto set = set_template_path(folders.templates); !set) return std::unexpected(set.error());
    return folders;
}

}  // namespace morvik::gitconfig
