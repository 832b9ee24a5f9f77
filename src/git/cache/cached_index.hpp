// The parsed index of a work folder cached between calls: parsing a large index costs more than
// checking that its file did not change, which libgit2's read does first (the file's stamp, then
// its checksum). The indexes of the three work folders used last are cached; one call at a time
// holds a cached index.
#pragma once

#include <git2.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "git/base/handles.hpp"
#include "git/cache/refreshed_files.hpp"

namespace morvik::git {

class CachedIndex {
public:
    // The repository's cached index, made on first use, read again when its file changed and given
    // the repository's case, file-mode and symbolic-link settings; held by the caller until the
    // CachedIndex is gone. Error: libgit2's text.
    static Result<CachedIndex> of(git_repository* repo);

    git_index* get() const;

    // The tree the entries make, as the index file's cache-tree records it (index_cache_tree.hpp);
    // read once for each content of the file.
    std::optional<git_oid> entries_tree() const;

    // Lends the index to a repository, which then reads it (for attributes and submodules)
    // instead of parsing its own file. The repository must be closed on the thread holding this
    // CachedIndex before it is gone: libgit2 hands an index over to its owner without a lock.
    void lend_to(git_repository* repo) const;

    // The index to compare the work folder with, carrying the stat data of files earlier calls
    // found unchanged (refreshed_files.hpp); valid while this CachedIndex is held.
    git_index* compared(git_repository* repo) const;

    // Remembers files a diff against `compared` hashed and found unchanged; `hashed_from`: the
    // diff's start; `hashed_untold`: a diff not noting them hashed files it did not list.
    void remember_unchanged(git_repository* repo, const std::vector<UnchangedFile>& files,
                            std::chrono::system_clock::time_point hashed_from, bool hashed_untold) const;

    // Whether this call's diffs should note the unchanged files they hash.
    bool wants_noting() const;

    struct Entry;

private:
    CachedIndex(std::shared_ptr<Entry> entry, std::unique_lock<std::mutex> lock)
        : entry_(std::move(entry)), lock_(std::move(lock)) {}
    std::shared_ptr<Entry> entry_;
    std::unique_lock<std::mutex> lock_;
};

// Repositories of the work folder for the threads of a scan in parts, each borrowing the cached
// index, opened here and closed by the caller on the same thread. Error: libgit2's text.
Result<std::vector<Repository>> repositories_borrowing(git_repository* repo, std::size_t count,
                                                       const CachedIndex& index);

}  // namespace morvik::git
