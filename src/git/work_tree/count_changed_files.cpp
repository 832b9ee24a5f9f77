// The changed paths of one worktree.
#include "git/work_tree/count_changed_files.hpp"

#include "git/work_tree/changed_file_count.hpp"

namespace morvik::git {

Result<std::uint64_t> count_changed_files(git_repository* repo) {
    auto count = changed_file_count(repo);
    if (!count) return fail(count.error().message);
    return *count;
}

}  // namespace morvik::git
