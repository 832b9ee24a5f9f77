// The staging step of resolving a conflict with an edited result.
#include "conflicts/stage_conflict_result.hpp"

#include <git2.h>
#include <sys/stat.h>

#include <filesystem>

#include "equiv/git_command_line.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/open_repo.hpp"

namespace morvik::conflicts {

// Brings one path's index entry in line with the work tree and saves the index. What lies at the
// path decides between adding and removing; both change the index only in memory, so nothing is
// staged until git_index_write succeeds.
Result<std::vector<std::string>> stage_conflict_result(const std::string& folder, const std::string& file) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return fail(repo.error());
    const char* work_tree = git_repository_workdir(repo->get());
    if (work_tree == nullptr) return fail("a bare repository has no working tree");
    git_index* raw = nullptr;
    if (int rc = git_repository_index(&raw, repo->get()); rc < 0) return fail(git::take_git_error(rc).text());
    git::Index index{raw};
    struct stat st {};
    // lstat looks at a link itself, so a link whose target is missing is still added, not removed.
    bool present = ::lstat((std::filesystem::path{work_tree} / file).c_str(), &st) == 0;
    int rc = present ? git_index_add_bypath(index.get(), file.c_str())
                     : git_index_remove_bypath(index.get(), file.c_str());
    if (rc < 0) return fail(git::take_git_error(rc).text());
    if (rc = git_index_write(index.get()); rc < 0) return fail(git::take_git_error(rc).text());
    // "git add" stages a deletion too, so one command line stands for both cases.
    return std::vector<std::string>{equiv::git_command_with_paths({"add"}, {file})};
}

}  // namespace morvik::conflicts
