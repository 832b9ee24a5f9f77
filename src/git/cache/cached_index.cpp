// The cached indexes: standalone libgit2 indexes, lent to a call's repositories only while that call
// holds one (a closing repository hands its index back to no owner), most recently used first.
#include "git/cache/cached_index.hpp"

#include <git2/sys/repository.h>

#include <filesystem>
#include <list>
#include <string>
#include <utility>

#include "git/base/config_flag.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/index_cache_tree.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {

struct CachedIndex::Entry {
    std::string path;  // the index file
    std::mutex mutex;
    Index index;
    // The cache-tree's root for the index file with this checksum.
    std::optional<git_oid> tree_checksum;
    std::optional<git_oid> tree;
    RefreshedFiles refreshed;
};

namespace {

constexpr std::size_t cached_indexes = 3;

std::mutex cache_mutex;
std::list<std::shared_ptr<CachedIndex::Entry>> cached;  // most recently used first

// What libgit2 gives an index its repository owns (GIT_INDEX_CAPABILITY_FROM_OWNER).
Result<int> capabilities_of(git_repository* repo) {
    git_config* raw = nullptr;
    if (int rc = git_repository_config_snapshot(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Config config{raw};
    int caps = 0;
    if (config_flag(config.get(), "core.ignorecase", false)) caps |= GIT_INDEX_CAPABILITY_IGNORE_CASE;
    if (!config_flag(config.get(), "core.filemode", true)) caps |= GIT_INDEX_CAPABILITY_NO_FILEMODE;
    if (!config_flag(config.get(), "core.symlinks", true)) caps |= GIT_INDEX_CAPABILITY_NO_SYMLINKS;
    return caps;
}

Result<std::shared_ptr<CachedIndex::Entry>> entry_for(const std::string& path) {
    std::lock_guard guard(cache_mutex);
    for (auto at = cached.begin(); at != cached.end(); ++at)
        if ((*at)->path == path) {
            cached.splice(cached.begin(), cached, at);
            return cached.front();
        }
    git_index* raw = nullptr;
    if (int rc = git_index_open(&raw, path.c_str()); rc < 0) return fail(take_git_error(rc).text());
    auto entry = std::make_shared<CachedIndex::Entry>();
    entry->path = path;
    entry->index.reset(raw);
    cached.push_front(entry);
    if (cached.size() > cached_indexes) cached.pop_back();
    return entry;
}

}  // namespace

Result<CachedIndex> CachedIndex::of(git_repository* repo) {
    auto caps = capabilities_of(repo);
    if (!caps) return std::unexpected(caps.error());
    auto path = (std::filesystem::path(git_repository_path(repo)) / "index").string();
    auto entry = entry_for(path);
    if (!entry) return std::unexpected(entry.error());
    std::unique_lock lock((*entry)->mutex);
    git_index* index = (*entry)->index.get();
    if (git_index_caps(index) != *caps)
        if (int rc = git_index_set_caps(index, *caps); rc < 0) return fail(take_git_error(rc).text());
    // A read that is not forced keeps the entries when the file is gone; a fresh index has none.
    bool gone = !std::filesystem::exists((*entry)->path);
    if (int rc = git_index_read(index, gone); rc < 0) return fail(take_git_error(rc).text());
    return CachedIndex(std::move(*entry), std::move(lock));
}

git_index* CachedIndex::get() const {
    return entry_->index.get();
}

std::optional<git_oid> CachedIndex::entries_tree() const {
    const git_oid* checksum = git_index_checksum(entry_->index.get());
    if (!checksum || git_oid_is_zero(checksum)) return std::nullopt;  // no file read
    if (!entry_->tree_checksum || !git_oid_equal(&*entry_->tree_checksum, checksum)) {
        entry_->tree = index_cache_tree_root(entry_->path, *checksum);
        entry_->tree_checksum = *checksum;
    }
    return entry_->tree;
}

void CachedIndex::lend_to(git_repository* repo) const {
    // A failure leaves the repository reading its own file, slower but the same.
    if (git_repository_set_index(repo, entry_->index.get()) < 0) git_error_clear();
}

git_index* CachedIndex::compared(git_repository* repo) const {
    return entry_->refreshed.compared(repo, entry_->index.get(), entry_->path);
}

void CachedIndex::remember_unchanged(git_repository* repo, const std::vector<UnchangedFile>& files,
                                     std::chrono::system_clock::time_point hashed_from,
                                     bool hashed_untold) const {
    entry_->refreshed.remember(repo, entry_->index.get(), entry_->path, files, hashed_from, hashed_untold);
}

bool CachedIndex::wants_noting() const {
    return entry_->refreshed.wants_noting();
}

Result<std::vector<Repository>> repositories_borrowing(git_repository* repo, std::size_t count,
                                                       const CachedIndex& index) {
    std::vector<Repository> repos;
    for (std::size_t i = 0; i < count; ++i) {
        auto again = open_work_folder_again(repo);
        if (!again) return std::unexpected(again.error());
        index.lend_to(again->get());
        repos.push_back(std::move(*again));
    }
    return repos;
}

}  // namespace morvik::git
