// LFS checkout.
#include "lfs/lfs_checkout.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "git/base/handles.hpp"
#include "git/changes/refresh_index_entries.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/opening/open_repo.hpp"
#include "lfs/clean_to_pointer.hpp"
#include "lfs/index_entry_for_file.hpp"
#include "lfs/lfs_attributes.hpp"
#include "lfs/lfs_pointer.hpp"
#include "lfs/object_store.hpp"
#include "lfs/read_only_marking.hpp"

namespace morvik::lfs {
namespace {

// Two seconds before the run, so that no replaced file is newer than the index written after it
// (libgit2 would then hash its raw content against the pointer blob).
struct timespec checkout_stamp() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch() - std::chrono::seconds(2);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return {static_cast<time_t>(nanos / 1'000'000'000), static_cast<long>(nanos % 1'000'000'000)};
}

void set_modified_time(const std::filesystem::path& file, const struct timespec& stamp) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, stamp};
    (void)::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The entry takes the working file's new stat data when it still holds HEAD's pointer blob; any
// other staged version is left alone.
std::optional<git::OwnedIndexEntry> refreshed_entry(git_index* index,
                                                    const std::filesystem::path& work_folder,
                                                    const LfsFile& file) {
    const git_index_entry* existing = git_index_get_bypath(index, file.path.c_str(), 0);
    if (!existing || !git_oid_equal(&existing->id, &file.blob)) return std::nullopt;
    auto entry = index_entry_for_file(work_folder, file.path, file.blob, existing->mode);
    if (!entry) return std::nullopt;
    return std::move(*entry);
}

// The pointer a small regular work file holds, if it holds one.
std::optional<LfsPointer> pointer_in(const std::filesystem::path& file) {
    struct stat info;
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 1024)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_pointer(bytes);
}

std::vector<std::string> changed_work_paths(git_repository* repo) {
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    options.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
    git_status_list* raw = nullptr;
    std::vector<std::string> paths;
    if (git_status_list_new(&raw, repo, &options) < 0) {
        git_error_clear();
        return paths;
    }
    git::StatusList list{raw};
    for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i)
        if (const git_diff_delta* delta = git_status_byindex(list.get(), i)->index_to_workdir)
            paths.emplace_back(delta->new_file.path);
    return paths;
}

// Writes each file's object from the store over its work file, stamped before the index that
// refreshes its entry. Answers "git lfs checkout" when at least one file was replaced.
std::optional<std::string> replace_with_objects(git_repository* repo,
                                                const std::filesystem::path& work_folder,
                                                const std::filesystem::path& store,
                                                const std::vector<LfsFile>& files) {
    if (files.empty()) return std::nullopt;
    const auto stamp = checkout_stamp();
    std::size_t replaced = 0;
    // The index is rewritten after the files: with its lock taken by another program, nothing is
    // written, or the files would show as changed.
    (void)git::refresh_index_entries(repo, [&](git_index* index) {
        std::vector<git::OwnedIndexEntry> entries;
        for (const LfsFile& file : files) {
            const auto path = work_folder / file.path;
            if (!copy_object_to(store, file.pointer, path)) continue;
            set_modified_time(path, stamp);
            ++replaced;
            if (auto entry = refreshed_entry(index, work_folder, file)) entries.push_back(std::move(*entry));
        }
        return entries;
    });
    if (replaced == 0) return std::nullopt;
    return "git lfs checkout";
}

}  // namespace

std::optional<std::string> checkout_changed_pointers(const std::string& folder) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return std::nullopt;
    auto head = lfs_files_of_head(repo->get());
    if (!head) return std::nullopt;
    const auto store = lfs_store_folder(repo->get());
    std::vector<LfsFile> files;
    for (const auto& path : changed_work_paths(repo->get())) {
        auto pointer = pointer_in(head->work_folder / path);
        if (!pointer || git::is_beyond_link(head->work_folder, path) || !is_lfs_path(repo->get(), path) ||
            !object_in_store(store, *pointer))
            continue;
        git_oid blob{};
        const std::string text = format_pointer(*pointer);
        if (git_odb_hash(&blob, text.data(), text.size(), GIT_OBJECT_BLOB) != 0) continue;
        files.push_back(LfsFile{path, *pointer, blob});
    }
    return replace_with_objects(repo->get(), head->work_folder, store, files);
}

std::optional<std::string> checkout_lfs_files(const std::string& folder) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return std::nullopt;
    auto head = lfs_files_of_head(repo->get());
    if (!head) return std::nullopt;
    const auto store = lfs_store_folder(repo->get());
    std::vector<LfsFile> stubs;
    for (const auto& file : *head->files)
        // A stub past a link is outside the work tree, whatever it holds: it is never written.
        if (!git::is_beyond_link(head->work_folder, file.path) && is_stub(head->work_folder, file) &&
            object_in_store(store, file.pointer))
            stubs.push_back(file);
    for (const auto& stub : stubs) set_read_only(head->work_folder / stub.path, false);
    return replace_with_objects(repo->get(), head->work_folder, store, stubs);
}

std::optional<std::string> lfs_follow_up(const std::string& folder) {
    auto command = checkout_lfs_files(folder);
    protect_lockable_files(folder);
    return command;
}

}  // namespace morvik::lfs
