// The agent endpoint's socket and its folder.
#include "mcp/agent_socket_path.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace morvik::mcp {

Result<std::filesystem::path> private_socket_folder(const std::filesystem::path& folder) {
    // In the shared /tmp another user could have made the folder first, to catch the agents'
    // traffic; so it must be ours and closed to others, and never a link.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);  // in spite of the umask
    } else if (const int error = errno; error != EEXIST) {
        return fail(fmt::format("cannot create '{}': {}", folder.string(), std::strerror(error)));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        const int error = errno;
        return fail(fmt::format("cannot create '{}': {}", folder.string(), std::strerror(error)));
    }
    if (!S_ISDIR(info.st_mode))
        return fail(fmt::format("refusing '{}': it is not a folder", folder.string()));
    if (info.st_uid != ::geteuid())
        return fail(fmt::format("refusing '{}': it belongs to another user", folder.string()));
    if ((info.st_mode & 07777) != 0700)
        return fail(fmt::format("refusing '{}': its mode is {:04o}, not 0700", folder.string(),
                                info.st_mode & 07777));
    return folder;
}

Result<std::filesystem::path> agent_socket_folder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        std::filesystem::path folder = runtime;
        if (folder.is_absolute()) return folder;
    }
    return private_socket_folder(fmt::format("/tmp/morvik-{}", ::geteuid()));
}

Result<std::filesystem::path> agent_socket_path(std::string_view pipe_name) {
    auto folder = agent_socket_folder();
    if (!folder) return fail(folder.error());
    auto path = *folder / pipe_name;
    if (path.native().size() >= sizeof(sockaddr_un::sun_path))
        return fail(fmt::format("agent endpoint path is too long: '{}'", path.string()));
    return path;
}

}  // namespace morvik::mcp
