// Application information, whole text files and the refusals of development-only commands.
#include "commands/app_commands.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/app_identity.hpp"
#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"

namespace morvik::commands {

namespace {

std::string system_text(int error) {
    return std::strerror(error);
}

// Reads through the descriptor so that a folder or a device answers the system's own text.
Result<std::string> read_whole_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(system_text(errno));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            ::close(fd);
            return fail(system_text(error));
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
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
    return write_atomic(path, contents);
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
