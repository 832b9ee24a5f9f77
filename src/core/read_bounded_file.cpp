// Whole files through a descriptor opened without blocking and checked on that descriptor, so
// that what is read is what was checked.
#include "core/read_bounded_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_descriptor.hpp"

namespace morvik {

namespace {

std::string os_error_text(int error) {
    return fmt::format("{} (os error {})", std::strerror(error), error);
}

std::string too_large_text(const std::filesystem::path& path, std::uint64_t largest) {
    return fmt::format("{} is larger than {} bytes", path.string(), largest);
}

}  // namespace

Result<std::optional<std::string>> read_bounded_file(const std::filesystem::path& path,
                                                     std::uint64_t largest) {
    // O_NONBLOCK: opening a FIFO without a writer would wait for one for ever.
    FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (!fd.is_open()) {
        if (errno == ENOENT) return std::optional<std::string>{};
        if (errno == ENXIO) return fail(fmt::format("{} is not a regular file", path.string()));  // a socket
        return fail(os_error_text(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
    if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail(fmt::format("{} is not a regular file", path.string()));
    if (static_cast<std::uint64_t>(info.st_size) > largest) return fail(too_large_text(path, largest));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    // Checked again while reading: the file may grow after fstat.
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(os_error_text(errno));
        if (got == 0) return std::optional<std::string>{std::move(bytes)};
        if (bytes.size() + static_cast<std::size_t>(got) > largest)
            return fail(too_large_text(path, largest));
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace morvik
