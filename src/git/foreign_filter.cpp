// Refusing paths that a clean filter other than Git LFS would change.
#include "git/foreign_filter.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <string_view>

#include "git/git_error.hpp"
#include "git/handles.hpp"

namespace morvik::git {
namespace {

// Only the presence of the entry counts, not its value. A failed lookup reads as absent, and its
// error is cleared so that no later call reports it.
bool has_entry(git_config* config, const std::string& name) {
    git_config_entry* raw = nullptr;
    if (git_config_get_entry(&raw, config, name.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    git_config_entry_free(raw);
    return true;
}

// lstat does not follow links, so a link to a regular file gives false, as does a path that is
// missing or cannot be read.
bool is_regular_file(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> foreign_clean_filter(git_repository* repo, git_config* config,
                                                const std::string& path) {
    const char* value = nullptr;
    if (git_attr_get(&value, repo, 0, path.c_str(), "filter") < 0) {
        git_error_clear();
        return std::nullopt;
    }
    // An unset, bare or negated attribute is not a string. The type is tested first because the
    // value may be null, which a string_view cannot be built from.
    if (git_attr_value(value) != GIT_ATTR_VALUE_STRING || std::string_view{value} == "lfs")
        return std::nullopt;
    const std::string name = value;
    // With filter=foo, either filter.foo.clean or filter.foo.process is enough; a name that has
    // neither changes nothing.
    if (!has_entry(config, "filter." + name + ".clean") && !has_entry(config, "filter." + name + ".process"))
        return std::nullopt;
    return name;
}

Status refuse_foreign_filters(git_repository* repo, const std::vector<std::string>& paths) {
    const char* work = git_repository_workdir(repo);
    // A bare repository has no work folder, so there are no work files to filter.
    if (!work || paths.empty()) return {};
    git_config* raw = nullptr;
    // The snapshot holds the configuration still, so each path is judged by the same settings.
    if (int rc = git_repository_config_snapshot(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Config config{raw};
    for (const auto& path : paths) {
        if (!is_regular_file(std::string{work} + path)) continue;  // a deletion or a link is never filtered
        if (auto name = foreign_clean_filter(repo, config.get(), path))
            return fail(fmt::format("{} uses the filter '{}', which Morvik does not run: stage it with git",
                                    path, *name));
    }
    return {};
}

}  // namespace morvik::git
