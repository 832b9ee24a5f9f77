// The number of changed paths of a working folder; on a large work folder its parts are counted
// side by side, which gives the same sum since no rename pairs two paths.
#include "git/changed_file_count.hpp"

#include <functional>

#include "git/handles.hpp"
#include "git/open_repo.hpp"
#include "git/path_array.hpp"
#include "git/side_by_side.hpp"
#include "git/work_folder_parts.hpp"

namespace morvik::git {
namespace {

using Count = std::expected<std::uint64_t, GitError>;

// With an empty `paths` the whole work folder is counted; otherwise only the given paths are.
Count count_of(git_repository* repo, const WorkFolderPart& paths) {
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
    // Declared outside the `if` because the options point into it until the status list has been
    // built.
    PathArray specs{paths};
    if (!paths.empty()) {
        options.pathspec = specs.raw;
        // Paths are matched literally, so a folder named "a[1]" is not read as a pattern.
        options.flags |= GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
    }
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, repo, &options); rc < 0)
        return std::unexpected(take_git_error(rc));
    StatusList list{raw};
    return git_status_list_entrycount(list.get());
}

// Opens a repository handle of its own, since libgit2's objects are not to be shared by threads
// working at once.
Count count_of_part(git_repository* repo, const WorkFolderPart& part) {
    auto again = open_work_folder_again(repo);
    if (!again) return std::unexpected(GitError{.message = again.error()});
    return count_of(again->get(), part);
}

}  // namespace

std::expected<std::uint64_t, GitError> changed_file_count_in_parts(git_repository* repo, std::size_t parts) {
    auto cut = split_work_folder(repo, parts);
    if (cut.empty()) return count_of(repo, {});
    std::vector<std::function<Count()>> tasks;
    // The caller's handle serves the first part alone. The tasks hold references into `cut`, which
    // must stay unchanged until they have run.
    tasks.emplace_back([repo, &cut] { return count_of(repo, cut[0]); });
    for (std::size_t i = 1; i < cut.size(); ++i)
        tasks.emplace_back([repo, &part = cut[i]] { return count_of_part(repo, part); });
    std::uint64_t sum = 0;
    for (auto& count : run_side_by_side(tasks)) {
        // A failed part fails the whole count, as a partial sum would look valid; parts of 3, 0
        // and 4 give 7.
        if (!count) return count;
        sum += *count;
    }
    return sum;
}

std::expected<std::uint64_t, GitError> changed_file_count(git_repository* repo) {
    return changed_file_count_in_parts(repo, work_folder_part_count(repo));
}

}  // namespace morvik::git
