// The LFS state of a repository.
#include "lfs/lfs_status.hpp"

#include "git/opening/open_repo.hpp"
#include "lfs/lfs_attributes.hpp"

namespace morvik::lfs {

// Counts HEAD's LFS files and those still stubs, turns that state into JSON, and reads the cached
// locks. Both functions that take a folder open the repository themselves, and a failed open
// becomes LfsNotUsed or the empty Locks, not an error the caller must handle.
LfsStatus lfs_file_counts(const std::string& folder) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return LfsNotUsed{};
    auto head = lfs_files_of_head(repo->get());
    if (!head) return LfsNotUsed{};
    LfsFileCounts counts{0, head->files->size()};
    for (const auto& file : *head->files)
        if (is_stub(head->work_folder, file)) ++counts.stubs;
    return counts;
}

json::Value lfs_status_to_value(const LfsStatus& status) {
    return json::encode(status);
}

std::string serialize_lfs_status(const LfsStatus& status) {
    return json::write_json(lfs_status_to_value(status), json::Layout::Compact);
}

Locks cached_locks(const std::string& folder) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return {};
    return lfs_cache_file_reader(repo->get());
}

}  // namespace morvik::lfs
