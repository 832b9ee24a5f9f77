// Binding the agent endpoint's socket.
#include "mcp/agent_socket_listen.hpp"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvik::mcp {
namespace {

sockaddr_un address_of(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

FileDescriptor new_socket() {
    return FileDescriptor{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
}

// A socket file nobody listens on any more: connecting is refused.
bool is_stale(const std::filesystem::path& path) {
    FileDescriptor probe = new_socket();
    if (!probe.is_open()) return false;
    const sockaddr_un address = address_of(path);
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return false;
    return errno == ECONNREFUSED;
}

int bind_to(const FileDescriptor& fd, const std::filesystem::path& path) {
    const sockaddr_un address = address_of(path);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    return errno;
}

}  // namespace

Result<FileDescriptor> listen_on_agent_socket(const std::filesystem::path& path, std::string_view pipe_name) {
    auto failed = [&](int error) {
        return fail(fmt::format("could not listen on {}: {}", pipe_name, std::strerror(error)));
    };
    FileDescriptor fd = new_socket();
    if (!fd.is_open()) return failed(errno);
    int error = bind_to(fd, path);
    if (error == EADDRINUSE && is_stale(path)) {
        struct stat info {};
        // Only a socket is ever removed here, never a file the user put there.
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
        error = bind_to(fd, path);
    }
    if (error != 0) return failed(error);
    // The folder is this user's alone already; the mode keeps the socket so where it is shared.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
        error = errno;
        ::unlink(path.c_str());
        return failed(error);
    }
    return fd;
}

bool is_peer_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid();
}

}  // namespace morvik::mcp
