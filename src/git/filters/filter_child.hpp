// A filter command running under the shell, as git runs it: `sh -c`, in the work tree's top
// folder, reading what it filters on standard input and answering on standard output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_descriptor.hpp"

namespace morvik::git {

class FilterChild {
public:
    // Starts the command; none when it cannot be started. Its standard error is the program's.
    static std::optional<FilterChild> start(const std::string& command, const std::filesystem::path& folder);

    FilterChild(FilterChild&& other) noexcept;
    FilterChild& operator=(FilterChild&&) = delete;
    ~FilterChild();

    // Writes the whole input, then reads the whole output while it writes, so a filter that
    // answers before it has read everything cannot block. None when it fails or exits non-zero.
    std::optional<std::string> filter_once(std::string_view input);

    // Whole writes and exact reads for a conversation; false when the command has gone. Every wait
    // on the command ends when the program stops, killing the command's process group.
    bool send(std::string_view bytes);
    bool receive(char* into, std::size_t count);

    // Closes its input, then waits for it; true when it exited with 0.
    bool finish();
    // Terminates the command's process group, then waits for it.
    void terminate();

private:
    bool ended_by_stop();
    bool ready_for(short events);
    FilterChild(pid_t pid, FileDescriptor socket) : pid_(pid), socket_(std::move(socket)) {}
    pid_t pid_ = -1;
    FileDescriptor socket_;
};

}  // namespace morvik::git
