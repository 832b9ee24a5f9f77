// The repository of a conflict operation, opened with the generated configuration attached.
#include "conflicts/conflict_repository.hpp"

#include <fmt/format.h>
#include <git2.h>

#include "git/base/git_error.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::conflicts {

Result<ConflictRepository> open_conflict_repository(const std::string& folder) {
    auto opened = git::open_git_folder(folder);
    if (!opened) return fail(fmt::format("could not open the repository: {}", opened.error().text()));
    auto repo = git::keep_config_writes_local(std::move(*opened));
    if (!repo) return fail(fmt::format("could not open the repository: {}", repo.error()));
    // libgit2 answers null here for a bare repository, so the test below must come before the path
    // is built from it.
    const char* work_tree = git_repository_workdir(repo->get());
    if (work_tree == nullptr) return fail("a bare repository has no working tree");
    // git_repository_workdir ends its path with a slash, so parent_path takes off only that slash:
    // "/src/app/" becomes "/src/app", not "/src".
    return ConflictRepository{std::move(*repo), std::filesystem::path{work_tree}.parent_path()};
}

}  // namespace morvik::conflicts
