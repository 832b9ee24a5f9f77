// A long-running filter process, spoken to as git does (protocol version 2 in pkt-lines): one
// handshake, then one request per file for the capabilities it announced.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "git/filters/filter_child.hpp"
#include "git/filters/filter_driver.hpp"

namespace morvik::git {

class FilterProcess {
public:
    // Starts the command and shakes hands; none when it cannot start or answers out of protocol.
    static std::optional<FilterProcess> start(const std::string& command,
                                              const std::filesystem::path& folder);

    bool can(FilterDirection direction) const;
    // The filtered content; none when the process answers an error, aborts the capability, or
    // breaks (then it is of no further use).
    std::optional<std::string> filter(FilterDirection direction, const std::string& path,
                                      std::string_view input);
    bool is_usable() const { return usable_; }

private:
    explicit FilterProcess(FilterChild child) : child_(std::move(child)) {}
    FilterChild child_;
    bool usable_ = true;
    bool clean_ = false;
    bool smudge_ = false;
};

}  // namespace morvik::git
