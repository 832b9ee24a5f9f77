// Opening repositories by folder or worktree, with the generated configuration attached.
#include "git/opening/open_repo.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/opening/generated_config.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/plain_git_files.hpp"
#include "git/opening/read_only_config.hpp"

namespace morvik::git {

namespace {

// The folder the library names a repository by: its work folder, also when its git folder lies
// elsewhere (`git init --separate-git-dir`); a bare repository's git folder.
const char* library_folder(git_repository* repo) {
    const char* work = git_repository_workdir(repo);
    return work ? work : git_repository_path(repo);
}

// libgit2 1.5.1 reports a folder owned by another user as the failed lookup of
// "safe.directory" when no configuration level sets that key; the error it means is its own
// ownership error, which the window's trust-this-folder flow recognises.
GitError opening_error(int rc, const std::string& path) {
    GitError error = take_git_error(rc);
    if (rc == GIT_ENOTFOUND && error.klass == GIT_ERROR_CONFIG &&
        error.message.find("'safe.directory'") != std::string::npos)
        return {GIT_EOWNER, GIT_ERROR_CONFIG,
                fmt::format("repository path '{}' is not owned by current user", path)};
    return error;
}

}  // namespace

Result<Repository> keep_config_writes_local(Repository repo) {
    auto files = generated_files_for(library_folder(repo.get()));
    if (!files || (!files->gitconfig && !files->over)) return repo;
    git_config* raw = nullptr;
    if (int rc = git_repository_config(&raw, repo.get()); rc < 0) return fail(take_git_error(rc).text());
    Config config{raw};
    if (files->gitconfig)
        if (auto added =
                add_read_only_file(config.get(), *files->gitconfig, GIT_CONFIG_LEVEL_GLOBAL, repo.get());
            !added)
            return std::unexpected(added.error());
    if (files->over)
        if (auto added = add_read_only_file(config.get(), *files->over, GIT_CONFIG_LEVEL_APP, repo.get());
            !added)
            return std::unexpected(added.error());
    return repo;
}

std::expected<Repository, GitError> open_git_folder(const std::string& path) {
    ensure_libgit2_initialised();
    if (auto plain = require_plain_git_files(path); !plain)
        return std::unexpected(GitError{.message = plain.error()});
    git_repository* raw = nullptr;
    if (int rc = git_repository_open(&raw, path.c_str()); rc < 0)
        return std::unexpected(opening_error(rc, path));
    return Repository{raw};
}

Result<Repository> open_repo_at(const std::string& path) {
    if (path.empty()) return fail("path must not be empty");
    auto opened = open_git_folder(path);
    if (!opened) return fail(fmt::format("could not open {}: {}", path, opened.error().text()));
    auto repo = keep_config_writes_local(std::move(*opened));
    if (!repo) return fail(fmt::format("could not open {}: {}", path, repo.error()));
    return repo;
}

Result<Repository> open_work_folder_again(git_repository* repo) {
    const char* folder = git_repository_workdir(repo);
    if (!folder) return fail("a bare repository has no working tree");
    auto opened = open_git_folder(folder);
    if (!opened) return fail(opened.error().text());
    return keep_config_writes_local(std::move(*opened));
}

Result<Repository> open_repository_configured(git_worktree* worktree) {
    git_repository* raw = nullptr;
    if (int rc = git_repository_open_from_worktree(&raw, worktree); rc < 0)
        return fail(take_git_error(rc).text());
    return keep_config_writes_local(Repository{raw});
}

}  // namespace morvik::git
