// The remembered stat data: a map by path, and the in-memory copy of the index made from it once
// for each content of the index file.
#include "git/cache/refreshed_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "git/base/git_error.hpp"
#include "git/cache/reference_stamps.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// The attributes file the configuration names, if any.
std::optional<fs::path> configured_attributes_file(git_repository* repo) {
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    Config config{raw};
    git_buf value = GIT_BUF_INIT;
    std::optional<fs::path> file;
    if (git_config_get_path(&value, config.get(), "core.attributesfile") == 0) file = fs::path(value.ptr);
    git_error_clear();
    git_buf_dispose(&value);
    return file;
}

bool is_racy(const git_index_entry& entry, const FileStamp& index_file) {
    std::int64_t at =
        static_cast<std::int64_t>(entry.mtime.seconds) * 1'000'000'000 + entry.mtime.nanoseconds;
    return entry.mode != GIT_FILEMODE_COMMIT && at >= index_file.modified_ns;
}

git_index_time index_time(const timespec& at) {
    return {static_cast<std::int32_t>(at.tv_sec), static_cast<std::uint32_t>(at.tv_nsec)};
}

std::int64_t nanoseconds(const timespec& at) {
    return static_cast<std::int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

// Entries of the copy are changed in place: their stat data is no part of their order or keys.
git_index_entry* writable(const git_index_entry* entry) {
    return const_cast<git_index_entry*>(entry);
}

// The copy of `index`, racy entries marked to be hashed. Entries are added in the index's order,
// each at the end.
Index copy_of(git_index* index, const FileStamp& index_file) {
    git_index* raw = nullptr;
    if (git_index_new(&raw) < 0) return git_error_clear(), Index{};
    Index copy{raw};
    if (git_index_set_caps(raw, git_index_caps(index) & ~GIT_INDEX_CAPABILITY_FROM_OWNER) < 0)
        return git_error_clear(), Index{};
    for (std::size_t i = 0; i < git_index_entrycount(index); ++i) {
        git_index_entry entry = *git_index_get_byindex(index, i);
        if (is_racy(entry, index_file)) entry.mtime = {0, 0};
        if (git_index_add(raw, &entry) < 0) return git_error_clear(), Index{};
    }
    return git_index_entrycount(raw) == git_index_entrycount(index) ? std::move(copy) : Index{};
}

}  // namespace

std::vector<FileStamp> RefreshedFiles::basis_of(git_repository* repo, git_index*,
                                                const std::string& index_file) const {
    std::vector<FileStamp> stamps{stamp_of(index_file)};
    const char* work = git_repository_workdir(repo);
    fs::path folder = work ? fs::path(work) : fs::path();
    for (const auto& file : opening_plan_of(repo, folder.string()).files) stamps.push_back(stamp_of(file));
    stamps.push_back(stamp_of(fs::path(git_repository_commondir(repo)) / "info/attributes"));
    if (auto configured = configured_attributes_file(repo)) stamps.push_back(stamp_of(*configured));
    std::set<fs::path> folders{fs::path()};
    for (const auto& [path, stat] : files_)
        for (fs::path at = fs::path(path).parent_path(); !at.empty(); at = at.parent_path())
            folders.insert(at);
    for (const auto& at : folders) stamps.push_back(stamp_of(folder / at / ".gitattributes"));
    return stamps;
}

void RefreshedFiles::forget() {
    files_.clear();
    basis_.clear();
    copy_.reset();
}

git_index* RefreshedFiles::compared(git_repository* repo, git_index* index, const std::string& index_file) {
    if (files_.empty()) return index;
    const git_oid* checksum = git_index_checksum(index);
    if (!checksum || !git_oid_equal(checksum, &checksum_) || basis_of(repo, index, index_file) != basis_) {
        forget();
        return index;
    }
    if (git_index_has_conflicts(index)) return index;
    if (!copy_) copy_ = copy_of(index, basis_.front());
    if (!copy_) return index;
    for (const auto& [path, stat] : files_) {
        const git_index_entry* found = git_index_get_bypath(copy_.get(), path.c_str(), 0);
        if (!found || !git_oid_equal(&found->id, &stat.id)) continue;
        git_index_entry* entry = writable(found);
        entry->ctime = stat.ctime;
        entry->mtime = stat.mtime;
        entry->dev = stat.dev;
        entry->ino = stat.ino;
        entry->uid = stat.uid;
        entry->gid = stat.gid;
        entry->file_size = stat.file_size;
    }
    git_error_clear();
    return copy_.get();
}

void RefreshedFiles::remember(git_repository* repo, git_index* index, const std::string& index_file,
                              const std::vector<UnchangedFile>& files,
                              std::chrono::system_clock::time_point hashed_from, bool hashed_untold) {
    noting_ = hashed_untold;
    const char* work = git_repository_workdir(repo);
    const git_oid* checksum = git_index_checksum(index);
    if (files.empty() || !work || !checksum || git_oid_is_zero(checksum)) return;
    if (!git_oid_equal(checksum, &checksum_)) {
        forget();
        checksum_ = *checksum;
    }
    // Two seconds: the coarsest clock step of a file system (see stamps_are_settled).
    std::int64_t settled_before =
        std::chrono::duration_cast<std::chrono::nanoseconds>(hashed_from.time_since_epoch()).count() -
        2'000'000'000LL;
    for (const auto& file : files) {
        struct stat info {};
        if (::lstat((fs::path(work) / file.path).c_str(), &info) != 0) continue;
        if (nanoseconds(info.st_mtim) >= settled_before || nanoseconds(info.st_ctim) >= settled_before)
            continue;
        files_[file.path] = {file.id,
                             index_time(info.st_ctim),
                             index_time(info.st_mtim),
                             static_cast<std::uint32_t>(info.st_dev),
                             static_cast<std::uint32_t>(info.st_ino),
                             static_cast<std::uint32_t>(info.st_uid),
                             static_cast<std::uint32_t>(info.st_gid),
                             static_cast<std::uint32_t>(info.st_size)};
    }
    basis_ = basis_of(repo, index, index_file);
    copy_.reset();
    // What decides the hashing stood still through the diff only when each of its files is older
    // than the diff's start by a clock step (a change time is never set back).
    bool fresh = std::any_of(basis_.begin() + 1, basis_.end(), [&](const FileStamp& stamp) {
        return stamp.exists && (stamp.modified_ns >= settled_before || stamp.changed_ns >= settled_before);
    });
    if (fresh || !basis_.front().exists) forget();
}

}  // namespace morvik::git
