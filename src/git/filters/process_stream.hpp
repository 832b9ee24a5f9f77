// A file streamed through a long-running filter in the pieces libgit2 hands over, none of it held
// here: the pieces go to the process as they come, and its answer goes on as it arrives.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "git/filters/filter_process.hpp"

namespace morvik::git {

class ProcessStream {
public:
    // Begins the request with the operation's process (or one of its own without a session).
    ProcessStream(const std::string& command, const std::filesystem::path& top, FilterDirection direction,
                  const std::string& path);
    ProcessStream(const ProcessStream&) = delete;
    ProcessStream& operator=(const ProcessStream&) = delete;

    void write(std::string_view piece);
    // Ends the request, the answer going to `pass_on`. Refused as well when the process could
    // not start, cannot filter this direction or broke before it answered.
    FilterProcess::Answer finish(const std::function<bool(std::string_view)>& pass_on);

private:
    std::optional<FilterProcess> own_;
    FilterProcess* process_ = nullptr;
    bool sending_ = false;
};

}  // namespace morvik::git
