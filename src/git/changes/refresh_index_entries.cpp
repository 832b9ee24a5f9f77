// The index rewritten after work files: its lock first, so that files are not rewritten under a
// lock that would keep their entries stale.
#include "git/changes/refresh_index_entries.hpp"

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lock_file_error.hpp"
#include "git/file_safety/lock_files.hpp"

namespace morvik::git {

Status refresh_index_entries(git_repository* repo, const EntriesToRefresh& entries_for) {
    if (auto free = require_no_lock_files(repo, LockFiles{.index = true}); !free) return fail(free.error());
    git_index* raw = nullptr;
    if (int rc = git_repository_index(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Index index{raw};
    auto entries = entries_for(index.get());
    if (entries.empty()) return {};
    for (auto& entry : entries)
        if (int rc = git_index_add(index.get(), entry.get()); rc < 0) return fail(take_git_error(rc).text());
    if (int rc = git_index_write(index.get()); rc < 0)
        return fail(take_index_write_error(index.get(), rc).text());
    return {};
}

}  // namespace morvik::git
