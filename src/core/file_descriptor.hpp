// An owned POSIX file descriptor, closed when it goes, and whole writes to it.
#pragma once

#include <string_view>
#include <utility>

namespace morvik {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void reset();
    // Hands the descriptor to a new owner; this one then holds none.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Writes every byte, going on after short writes and interruptions; false with errno set on failure.
bool write_all(int fd, std::string_view bytes);

}  // namespace morvik
