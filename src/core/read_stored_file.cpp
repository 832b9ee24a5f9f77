// Whole stored files through a descriptor, so that a folder in the file's place answers the
// system's own text.
#include "core/read_stored_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_descriptor.hpp"

namespace morvik {

namespace {

std::string os_error_text(int error) {
    return fmt::format("{} (os error {})", std::strerror(error), error);
}

}  // namespace

Result<std::optional<std::string>> read_stored_file(const std::filesystem::path& path) {
    FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd.is_open()) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return fail(os_error_text(errno));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(os_error_text(errno));
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>{std::move(bytes)};
}

}  // namespace morvik
