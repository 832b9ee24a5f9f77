// Staging an LFS file.
#include "lfs/clean_to_pointer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "core/file_descriptor.hpp"
#include "git/base/config_flag.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "lfs/index_entry_for_file.hpp"
#include "lfs/lfs_pointer.hpp"
#include "lfs/object_store.hpp"

namespace morvik::lfs {
namespace {

// Turns a working file into the pointer blob and index entry that staging needs. The clean filter
// offers is_lfs_path to choose paths and lfs_index_entry to handle them; the latter calls
// clean_to_pointer, writes the returned text as a blob and attaches the file's stat data. Content
// takes one of two ways into the object store, streamed or from memory, depending on its size. The
// content is stored before its pointer text is returned, so a pointer made here is not staged when
// storing failed.
std::string could_not_read(const std::string& path, const std::error_code& cause) {
    return fmt::format("could not read {}: {}", path, cause.message());
}

std::string could_not_keep(const std::string& path, const std::error_code& cause) {
    return fmt::format("could not keep {} in the LFS store: {}", path, cause.message());
}

// Must be called straight after the failing system call, before another call can change errno.
std::error_code last_errno() {
    return {errno, std::generic_category()};
}

Result<std::string> read_small(int fd, const std::string& path) {
    std::string content;
    auto source = file_source(fd);
    char buffer[max_pointer_size + 1];
    while (true) {
        // A read may return less than the buffer holds, so only a read of 0 bytes ends the
        // content.
        auto read = source(buffer);
        if (!read) return fail(could_not_read(path, read.error()));
        if (*read == 0) return content;
        content.append(buffer, *read);
    }
}

Result<std::string> keep_streamed(git_repository* repo, int fd, const std::string& path) {
    auto store = lfs_store_folder(repo);
    // The object is written to a temporary first and moved only when complete, so a read or write
    // that fails midway leaves no partial object under its final name.
    auto temp = write_object_temp(store, file_source(fd));
    if (!temp) return fail(could_not_keep(path, temp.error()));
    if (auto moved = move_into_store(store, *temp); !moved) return fail(could_not_keep(path, moved.error()));
    return format_pointer(temp->pointer);
}

std::uint32_t mode_for_new_entry(git_repository* repo, const std::filesystem::path& file) {
    struct stat info {};
    // lstat looks at a link itself, not its target. A file that cannot be examined gets the plain
    // mode instead of an error.
    if (::lstat(file.c_str(), &info) != 0 || (info.st_mode & S_IXUSR) == 0) return GIT_FILEMODE_BLOB;
    return git::config_flag(repo, "core.filemode", true) ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
}

}  // namespace

Result<std::string> clean_to_pointer(git_repository* repo, const std::filesystem::path& work_folder,
                                     const std::string& path) {
    FileDescriptor fd{::open((work_folder / path).c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd.is_open()) return fail(could_not_read(path, last_errno()));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(could_not_read(path, last_errno()));
    // A file of exactly 1024 bytes is still read into memory, since it could be a pointer; one of
    // 1025 bytes cannot be, so it is streamed without that test.
    if (static_cast<std::uint64_t>(info.st_size) > max_pointer_size)
        return keep_streamed(repo, fd.get(), path);
    auto content = read_small(fd.get(), path);
    if (!content) return content;
    // Returning an existing pointer as it stands keeps it from being stored as content and wrapped
    // in a second pointer. Empty content likewise creates no object.
    if (content->empty() || parse_pointer(*content)) return content;
    auto pointer = store_bytes(lfs_store_folder(repo), *content);
    if (!pointer) return fail(could_not_keep(path, pointer.error()));
    return format_pointer(*pointer);
}

bool is_lfs_path(git_repository* repo, const std::string& path) {
    const char* value = nullptr;
    if (git_attr_get(&value, repo, 0, path.c_str(), "filter") < 0) {
        // A failed lookup means "not LFS"; clearing the error keeps a later libgit2 caller from
        // finding this stale one.
        git_error_clear();
        return false;
    }
    // The kind is tested first because an unset attribute can give a null value, and a plain
    // "filter" or "-filter" gives a marker, not text to compare.
    return git_attr_value(value) == GIT_ATTR_VALUE_STRING && std::string_view(value) == "lfs";
}

Result<git::OwnedIndexEntry> lfs_index_entry(git_repository* repo, git_index* index,
                                             const std::string& path) {
    std::filesystem::path work_folder = git_repository_workdir(repo);
    auto bytes = clean_to_pointer(repo, work_folder, path);
    if (!bytes) return fail(bytes.error());
    git_oid blob{};
    if (int rc = git_blob_create_from_buffer(&blob, repo, bytes->data(), bytes->size()); rc < 0)
        return fail(git::take_git_error(rc).text());
    // Stage 0 is the merged entry. A path in conflict has only stages 1 to 3, so its mode comes
    // from the working file.
    const git_index_entry* existing = git_index_get_bypath(index, path.c_str(), 0);
    std::uint32_t mode = existing ? existing->mode : mode_for_new_entry(repo, work_folder / path);
    auto entry = index_entry_for_file(work_folder, path, blob, mode);
    if (!entry) return fail(entry.error());
    return std::move(*entry);
}

git::CleanFilter lfs_clean_filter() {
    return {is_lfs_path, lfs_index_entry};
}

}  // namespace morvik::lfs
