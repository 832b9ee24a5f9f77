// Work-tree paths of conflicted files and no-follow file access under them.
#include "conflicts/work_tree_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <vector>

#include "core/file_descriptor.hpp"

namespace morvik::conflicts {
namespace {

// Turns a caller's path into a checked place in the work tree and does the file access there.
// check_work_tree_path judges the text alone, without touching the disk; check_parent_folders then
// looks at the real folders, where links may lead elsewhere. read_work_file runs that second check
// itself, while the write and remove functions rely on the caller having done so. The last
// component is handled apart from its folders, by lstat, unlink and O_NOFOLLOW, which act on a
// link and not on its target.
std::string outside_text(const std::string& file) {
    return fmt::format("not a path inside the repository: {}", file);
}

std::string write_error(const std::string& file, int error) {
    return fmt::format("could not write {}: {}", file, std::system_category().message(error));
}

// git refuses ".git" in any case as a path component; so do we.
bool is_git_folder_name(std::string_view name) {
    // Only the name's characters are lowered, as the pattern is lower case already. The cast keeps
    // bytes above 127 in the range tolower accepts.
    return name.size() == 4 && std::equal(name.begin(), name.end(), ".git", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Empty components are dropped, so "a//b/" gives a and b. The views point into `file`, which must
// outlive them.
std::vector<std::string_view> split_components(std::string_view file, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= file.size()) {
        auto end = std::min(file.find_first_of(separators, at), file.size());
        if (end > at) parts.push_back(file.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

bool has_drive_prefix(std::string_view file) {
    return file.size() >= 2 && std::isalpha(static_cast<unsigned char>(file[0])) && file[1] == ':';
}

// Whether an existing folder, links resolved, lies inside the work tree and outside the git folder.
bool resolves_inside(const WorkTreeFile& target, const std::filesystem::path& folder) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(folder, error);
    if (error) return false;
    auto root = std::filesystem::canonical(target.work_tree, error);
    if (error) return false;
    auto relative = resolved.lexically_relative(root);
    // With root /r, the folder /r/a gives "a" and /q gives "../q", so a leading ".." means
    // outside.
    if (relative.empty() || *relative.begin() == "..") return false;
    // The resolved names are checked again because a harmless-looking component may be a link into
    // ".git".
    for (const auto& part : relative)
        if (is_git_folder_name(part.native())) return false;
    auto git_dir = std::filesystem::canonical(target.git_dir, error);
    if (error) return true;
    // The git folder may have another name or place, so its real path is compared too. The folder
    // itself gives "." and is refused like those below it.
    auto in_git_dir = resolved.lexically_relative(git_dir);
    return in_git_dir.empty() || *in_git_dir.begin() == "..";
}

// Removes whatever is at the path unless it is a regular file or a folder, without following it.
Status clear_special_file(const WorkTreeFile& target, const std::filesystem::path& full) {
    struct stat st {};
    // When lstat fails this answers success, leaving the open that follows to create the file or
    // report the cause.
    if (::lstat(full.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return {};
    if (::unlink(full.c_str()) != 0) return fail(write_error(target.file, errno));
    return {};
}

// Execute is granted just where read is: 0644 becomes 0755 and 0640 becomes 0750. For a regular
// file all three execute bits go, so 0755 becomes 0644.
mode_t with_execute_bits(mode_t permissions, FileMode mode) {
    if (mode == FileMode::Executable) return permissions | ((permissions & 0444) >> 2);
    return permissions & ~mode_t{0111};
}

}  // namespace

Result<WorkTreeFile> check_work_tree_path(const std::filesystem::path& work_tree,
                                          const std::filesystem::path& git_dir, const std::string& file) {
    if (file.empty() || file.front() == '/' || file.front() == '\\' || has_drive_prefix(file))
        return fail(outside_text(file));
    // The checks split at both separators, so "a\..\b" is refused although it is a single name on
    // Linux.
    auto checked = split_components(file, "/\\");
    if (checked.empty() || checked.front() == ".") return fail(outside_text(file));
    for (auto part : checked)
        if (part == ".." || is_git_folder_name(part)) return fail(outside_text(file));
    // On Linux only '/' separates: a '\' is part of the name the index holds.
    WorkTreeFile target{file, work_tree, git_dir, {}};
    // "a/./b" becomes a/b, while "a\b" stays one component.
    for (auto part : split_components(file, "/"))
        if (part != ".") target.relative /= std::string(part);
    return target;
}

Result<Parent> check_parent_folders(const WorkTreeFile& target, MissingFolders missing) {
    auto folder = target.work_tree;
    // Going from the top down means a folder is checked before anything is looked up or made
    // inside it. A file directly in the work tree has no folders to check and gives Present.
    for (const auto& part : target.relative.parent_path()) {
        folder /= part;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) {
            if (errno != ENOENT) return fail(write_error(target.file, errno));
            if (missing == MissingFolders::Leave) return Parent::Missing;
            if (::mkdir(folder.c_str(), 0777) != 0) return fail(write_error(target.file, errno));
            // A folder just made is no link and its parent has passed, so it needs no resolving.
            continue;
        }
        // A dangling link exists for lstat but cannot be resolved, so it is refused here and not
        // taken as missing.
        if (!resolves_inside(target, folder)) return fail(outside_text(target.file));
    }
    return Parent::Present;
}

std::optional<std::string> read_work_file(const WorkTreeFile& target) {
    auto parent = check_parent_folders(target, MissingFolders::Leave);
    if (!parent || *parent == Parent::Missing) return std::nullopt;
    // O_NONBLOCK: opening a FIFO placed there must not wait for a writer.
    FileDescriptor fd{::open(target.full().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    struct stat st {};
    // fstat asks about the opened file, not the path, so the type check and the reads concern the
    // same file even if the path changes meanwhile.
    if (!fd.is_open() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        auto got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // An empty file ends here at once and gives an empty string, which differs from none.
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

Status write_work_file(const WorkTreeFile& target, std::string_view bytes, FileMode mode,
                       ExistingMode existing) {
    auto full = target.full();
    // This must come before the open: O_NOFOLLOW would fail on a link, and opening a FIFO for
    // writing would wait for a reader.
    if (auto cleared = clear_special_file(target, full); !cleared) return cleared;
    mode_t create_mode = mode == FileMode::Executable ? 0777 : 0666;
    FileDescriptor fd{
        ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, create_mode)};
    if (!fd.is_open()) return fail(write_error(target.file, errno));
    // The mode given to open counts only when it creates the file, so an existing file's bits have
    // to be changed separately.
    if (existing == ExistingMode::Set) {
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return fail(write_error(target.file, errno));
        auto permissions = with_execute_bits(st.st_mode & 07777, mode);
        if (permissions != (st.st_mode & 07777) && ::fchmod(fd.get(), permissions) != 0)
            return fail(write_error(target.file, errno));
    }
    if (!write_all(fd.get(), bytes)) return fail(write_error(target.file, errno));
    return {};
}

Status write_work_link(const WorkTreeFile& target, std::string_view link_target) {
    // symlink takes a C string and would stop at a NUL, linking to a shortened target.
    if (link_target.find('\0') != std::string_view::npos) return fail(write_error(target.file, EINVAL));
    auto full = target.full();
    struct stat st {};
    // A folder is left in place; symlink then fails because the name is taken, and that error is
    // reported.
    if (::lstat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(full.c_str()) != 0)
        return fail(write_error(target.file, errno));
    if (::symlink(std::string(link_target).c_str(), full.c_str()) != 0)
        return fail(write_error(target.file, errno));
    return {};
}

// unlink does not remove folders, so one at this place stays.
void remove_work_file(const WorkTreeFile& target) {
    ::unlink(target.full().c_str());
}

}  // namespace morvik::conflicts
