// Listing the local level of a repository's configuration.
#include "gitconfig/repository_config_entries.hpp"

#include <fmt/format.h>
#include <git2.h>

#include "core/url_password.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"
#include "gitconfig/listed_config_entries.hpp"

namespace morvik::gitconfig {

namespace {

Result<git::Repository> open_for_entries(const std::string& path) {
    auto opened = git::open_git_folder(path);
    if (!opened) return fail(fmt::format("could not open {}: {}", path, opened.error().message));
    auto repo = git::keep_config_writes_local(std::move(*opened));
    if (!repo) return fail(fmt::format("could not open {}: {}", path, repo.error()));
    return repo;
}

Result<git::Config> local_level(git_repository* repo) {
    git_config* raw = nullptr;
    if (int rc = git_repository_config(&raw, repo); rc < 0) return fail(git::take_git_error(rc).message);
    git::Config config{raw};
    git_config* local = nullptr;
    if (int rc = git_config_open_level(&local, config.get(), GIT_CONFIG_LEVEL_LOCAL); rc < 0)
        return fail(git::take_git_error(rc).message);
    return git::Config{local};
}

}  // namespace

Result<std::vector<OwnConfigEntry>> repository_config_entries(const std::string& path) {
    auto repo = open_for_entries(path);
    if (!repo) return std::unexpected(repo.error());
    auto local = local_level(repo->get());
    if (!local) return std::unexpected(local.error());
    auto listed = listed_config_entries(local->get());
    if (!listed) return std::unexpected(listed.error());
    std::vector<OwnConfigEntry> entries;
    // A token in a remote's address (or in a rewrite's key) is not shown back, as the activity log
    // and the command lines keep it out.
    for (auto& entry : *listed)
        entries.push_back(
            {hide_url_passwords(entry.name), hide_url_passwords(entry.value), entry.include_depth > 0});
    return entries;
}

}  // namespace morvik::gitconfig
