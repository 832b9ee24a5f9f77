// The changed paths of one worktree.
#include "worktrees/count_changed_files.hpp"

#include "git/changed_file_count.hpp"

namespace morvik::worktrees {

Result<std::uint64_t> count_changed_files(git_repository* repo) {
    auto count = git::changed_file_count(repo);
    if (!count) return fail(count.error().message);
    return *count;
}

}  // namespace morvik::worktrees
