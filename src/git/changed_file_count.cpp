// The number of changed paths of a working folder.
#include "git/changed_file_count.hpp"

#include "git/handles.hpp"

namespace morvik::git {

std::expected<std::uint64_t, GitError> changed_file_count(git_repository* repo) {
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, repo, &options); rc < 0)
        return std::unexpected(take_git_error(rc));
    StatusList list{raw};
    return git_status_list_entrycount(list.get());
}

}  // namespace morvik::git
