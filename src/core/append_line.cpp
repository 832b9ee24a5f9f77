// Appending whole lines, mending a partial last line a crash left first.
#include "core/append_line.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/file_descriptor.hpp"
#include "core/private_folder.hpp"
#include "core/unicode_text.hpp"

namespace morvik {
namespace {

std::string shown(const std::filesystem::path& path) {
    return replace_invalid_utf8(path.native());
}

std::string last_os_error() {
    return std::system_category().message(errno);
}

bool ends_in_partial_line(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return false;
    char last = '\n';
    return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

}  // namespace

Status append_line(const std::filesystem::path& file, const std::string& line, AppendSync sync) {
    FileDescriptor fd{::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, private_file_mode)};
    if (!fd.is_open()) return fail(fmt::format("could not open {}: {}", shown(file), last_os_error()));
    // A file an earlier version made readable to others becomes the user's alone too.
    ::fchmod(fd.get(), private_file_mode);
    const std::string bytes = ends_in_partial_line(fd.get()) ? "\n" + line : line;
    if (!write_all(fd.get(), bytes))
        return fail(fmt::format("could not write {}: {}", shown(file), last_os_error()));
    if (sync == AppendSync::ToDisk && ::fdatasync(fd.get()) != 0)
        return fail(fmt::format("could not write {}: {}", shown(file), last_os_error()));
    return {};
}

}  // namespace morvik
