// Read-only marking of lockable files.
#include "lfs/read_only_marking.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/changes/refresh_index_entries.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/opening/open_repo.hpp"
#include "lfs/lfs_attributes.hpp"
#include "lfs/lock_cache.hpp"

namespace morvik::lfs {
namespace {

namespace fs = std::filesystem;

// Takes write permission away from the lockable files of HEAD and gives it back to those whose
// lock the cache records as the user's. protect_lockable_files collects the paths from HEAD's
// tree, hands the lockable ones to set_read_only and remembers the stat of each file whose mode
// changed. refresh_index then uses those stats to bring the index's change times up to date in one
// go. The stat has to be taken before the mode changes, or it would no longer match the index
// entry.
constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;

// The process's umask without setting it (umask(2) can only be read by changing it, which races
// with other threads creating files).
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line reads like "Umask: 0022", which in base 8 is 022. Where the file or the line is
    // absent, 022 is assumed.
    while (std::getline(status, line))
        if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

struct BlobWalk {
    std::vector<std::string> paths;
};

int collect_blob(const char* root, const git_tree_entry* entry, void* payload) {
    auto& walk = *static_cast<BlobWalk*>(payload);
    if (!is_valid_utf8(root)) return -1;  // ends the walk there
    if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB) return 0;
    if (git_tree_entry_filemode(entry) == GIT_FILEMODE_LINK) return 0;
    std::string_view name = git_tree_entry_name(entry);
    if (!is_valid_utf8(name)) return 0;
    walk.paths.push_back(std::string(root) + std::string(name));
    return 0;
}

// A regular file whose folder, links resolved, lies inside the work tree (`top`, resolved too).
bool is_regular_inside(const fs::path& top, const fs::path& file, struct stat& info) {
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::error_code error;
    auto folder = fs::canonical(file.parent_path(), error);
    if (error) return false;
    // Compares whole path components, so a top of /w/repo accepts /w/repo/art but not /w/repo-old,
    // which a plain text prefix would let through.
    auto [end, ignored] = std::mismatch(top.begin(), top.end(), folder.begin(), folder.end());
    return end == top.end();
}

// The index keeps these fields in 32 bits, so the stat values are cut the same way: a 5 GiB file
// compares as 1073741824. Without the casts such a file would never match.
bool same_stat(const git_index_entry& entry, const struct stat& info) {
    return entry.mtime.seconds == static_cast<std::int32_t>(info.st_mtim.tv_sec) &&
           entry.mtime.nanoseconds == static_cast<std::uint32_t>(info.st_mtim.tv_nsec) &&
           entry.ctime.seconds == static_cast<std::int32_t>(info.st_ctim.tv_sec) &&
           entry.ctime.nanoseconds == static_cast<std::uint32_t>(info.st_ctim.tv_nsec) &&
           entry.ino == static_cast<std::uint32_t>(info.st_ino) &&
           entry.file_size == static_cast<std::uint32_t>(info.st_size);
}

struct Marked {
    std::string path;
    struct stat before;
};

// After a mode change only the ctime moved: an entry that matched the file before takes the new
// ctime, so that an LFS file (whose raw content never matches its pointer blob) stays unchanged.
void refresh_index(git_repository* repo, const fs::path& work_folder, const std::vector<Marked>& marked) {
    (void)git::refresh_index_entries(repo, [&](git_index* index) {
        std::vector<git::OwnedIndexEntry> entries;
        for (const auto& m : marked) {
            // Stage 0 is the normal entry; a path in a merge conflict has none and is skipped.
            const git_index_entry* existing = git_index_get_bypath(index, m.path.c_str(), 0);
            struct stat after {};
            // An entry that didn't match before the mode change may belong to a file already
            // modified, and must go on looking that way.
            if (!existing || !same_stat(*existing, m.before) ||
                ::lstat((work_folder / m.path).c_str(), &after) != 0)
                continue;
            git::OwnedIndexEntry entry{m.path, *existing};
            entry.entry.ctime = {static_cast<std::int32_t>(after.st_ctim.tv_sec),
                                 static_cast<std::uint32_t>(after.st_ctim.tv_nsec)};
            entries.push_back(std::move(entry));
        }
        return entries;
    });
}

}  // namespace

bool is_lockable(git_repository* repo, const std::string& path) {
    const char* value = nullptr;
    if (git_attr_get(&value, repo, 0, path.c_str(), "lockable") < 0) {
        git_error_clear();
        return false;
    }
    // True for a bare lockable; -lockable, lockable=yes and an unspecified attribute all give
    // false.
    return git_attr_value(value) == GIT_ATTR_VALUE_TRUE;
}

bool set_read_only(const fs::path& file, bool read_only) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    mode_t mode = info.st_mode & 07777;
    // Read-only turns 0664 into 0444. Writable turns 0444 into 0644 under umask 022, as 0222 &
    // ~022 leaves 0200, and into 0664 under umask 002.
    mode_t wanted = read_only ? (mode & ~write_bits) : (mode | S_IWUSR | (write_bits & ~current_umask()));
    // For writable the owner's bit alone decides, so a file at 0644 stays as it is even under
    // umask 002.
    if (read_only ? (mode & write_bits) == 0 : (mode & S_IWUSR) != 0) return false;
    return ::chmod(file.c_str(), wanted) == 0;
}

bool mentions_lockable(std::string_view text) {
    for (const auto& words : attribute_line_words(text))
        for (std::size_t i = 1; i < words.size(); ++i)
            if (words[i] == "lockable") return true;
    return false;
}

void protect_lockable_files(const std::string& folder) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return;
    const char* work = git_repository_workdir(repo->get());
    if (work == nullptr) return;
    fs::path work_folder = work;
    auto commit = head_commit(repo->get());
    if (!commit) return;
    if (!attributes_contain(repo->get(), *git_commit_id(commit->get()), mentions_lockable)) return;
    auto mine = my_lock_paths(lfs_cache_file_reader(repo->get()));
    git_tree* raw_tree = nullptr;
    if (git_commit_tree(&raw_tree, commit->get()) < 0) {
        git_error_clear();
        return;
    }
    git::Tree tree{raw_tree};
    BlobWalk walk;
    // The result is ignored: when the callback ends the walk early, the paths gathered so far are
    // still handled.
    git_tree_walk(tree.get(), GIT_TREEWALK_PRE, collect_blob, &walk);
    git_error_clear();
    std::error_code error;
    auto top = fs::canonical(work_folder, error);
    if (error) return;
    // The index takes the files' new change times after the marking: with its lock taken by another
    // program, no file is marked, or they would show as changed.
    if (!git::require_no_lock_files(repo->get(), git::LockFiles{.index = true})) return;
    std::vector<Marked> marked;
    for (const auto& path : walk.paths) {
        if (!is_lockable(repo->get(), path)) continue;
        auto file = work_folder / path;
        struct stat before {};
        if (!is_regular_inside(top, file, before)) continue;
        if (set_read_only(file, !mine.contains(path))) marked.push_back({path, before});
    }
    if (!marked.empty()) refresh_index(repo->get(), work_folder, marked);
}

}  // namespace morvik::lfs
