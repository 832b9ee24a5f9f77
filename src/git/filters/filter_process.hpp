// A long-running filter process, spoken to as git does (protocol version 2 in pkt-lines): one
// handshake, then one request per file for the capabilities it announced.
#pragma once

#include <filesystem>
#include <functional>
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

    // One request for content that arrives in pieces, none of it held here: begin, send each
    // piece, then answer, which hands the filtered content to `into` piece by piece. False, from
    // begin or send, when the process cannot take the request or broke.
    bool begin(FilterDirection direction, const std::string& path);
    bool send(std::string_view piece);
    enum class Answer {
        Filtered,  // all of it went to `into`
        Refused,   // an error or abort before any content: nothing went to `into`
        Failed,    // it failed, broke or `into` refused after content began
    };
    Answer answer(const std::function<bool(std::string_view)>& into);
    bool is_usable() const { return usable_; }
    // Ends the process as git ends a broken one: terminated, then waited for.
    void end() { child_.terminate(); }

private:
    explicit FilterProcess(FilterChild child) : child_(std::move(child)) {}
    FilterChild child_;
    bool usable_ = true;
    FilterDirection asked_ = FilterDirection::Clean;
    bool clean_ = false;
    bool smudge_ = false;
};

}  // namespace morvik::git
