// Application information, whole text files and the refusals of development-only commands.
#include "commands/app/app_commands.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/app_identity.hpp"
#include "core/file_descriptor.hpp"
#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"

namespace morvik::commands {

namespace {

std::string system_text(int error) {
    return std::strerror(error);
}

// Opened without blocking, so that a FIFO cannot hold the window's thread in open(), and checked
// on the open descriptor, so that what is read is what was checked. A device or a FIFO is refused
// (/dev/zero would be read until memory runs out), and so is a file too large for one reply.
Result<std::string> read_whole_file(const std::string& path) {
    FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (!fd.is_open()) return fail(system_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(system_text(errno));
    if (S_ISDIR(info.st_mode)) return fail(system_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail(fmt::format("{} is not a regular file", path));
    if (static_cast<std::uint64_t>(info.st_size) > largest_text_file)
        return fail(fmt::format("{} is larger than {} bytes: too large to read in one reply", path,
                                largest_text_file));
    std::string bytes;
    char buffer[65536];
    // The size is checked again while reading: the file may grow after fstat.
    while (bytes.size() <= largest_text_file) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(system_text(errno));
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return fail(
        fmt::format("{} is larger than {} bytes: too large to read in one reply", path, largest_text_file));
}

// Where a write of the path lands: a link is followed to the file it names (a user's dotfiles are
// often links), so the atomic writer replaces that file and the link stays. A folder, FIFO or
// device is refused, as reading refuses it; a missing file is made new.
Result<std::filesystem::path> file_to_write(const std::string& path) {
    constexpr int most_links = 40;  // the kernel's own limit on a chain of links
    std::filesystem::path at = path;
    for (int hop = 0; hop <= most_links; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno == ENOENT) return at;
            return fail(system_text(errno));
        }
        if (S_ISDIR(info.st_mode)) return fail(system_text(EISDIR));
        if (S_ISREG(info.st_mode)) return at;
        if (!S_ISLNK(info.st_mode)) return fail(fmt::format("{} is not a regular file", path));
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error) return fail(error.message());
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return fail(system_text(ELOOP));
}

std::string debug_only(std::string_view name) {
    return fmt::format("{} is only available in debug builds", name);
}

}  // namespace

Result<AppInfo> app_info(app::AppHandle& app) {
    auto folder = app.data_folder();
    if (!folder) return fail(folder.error());
    // This program is never a development build, whatever it was compiled as: the
    // development-only commands refuse in every build.
    return AppInfo{std::string(product_name), std::string(app_version), std::string(app_identifier),
                   folder->string(), false};
}

Result<std::string> read_text_file(const std::string& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes;
    if (!is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
    return bytes;
}

Status write_text_file(const std::string& path, const std::string& contents) {
    auto file = file_to_write(path);
    if (!file) return fail(file.error());
    // The user's own file: it keeps its permissions, it is not one of the program's stored files.
    return write_atomic(*file, contents, FileAccess::LikeTarget);
}

Status reset_app_state(app::AppHandle&, app::AppState&) {
    return fail(debug_only("reset_app_state"));
}

Result<std::vector<MemoryRow>> memory_report() {
    return fail(debug_only("memory_report"));
}

Status init_fixture_repos(const std::string&) {
    return fail(debug_only("init_fixture_repos"));
}

}  // namespace morvik::commands
