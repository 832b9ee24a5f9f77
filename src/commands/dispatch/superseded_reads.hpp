// Reads the window gives up: a newer read of the same kind for the same repository that asks for
// something else (another commit under the pointer, another filter) stops every one before it, and
// the window can stop them all (the pointer left the rows). A stopped read gives its place back
// and its walk ends at its next check; its answer is never shown.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include "git/history/commit_log.hpp"

namespace morvik::commands {

enum class ReadKind { CommitContext, LogFilter };

// The error a read stopped before it began answers, as the engine's stopped walks do; the window,
// which asked for something newer, shows none.
inline constexpr const char* given_up_text = git::walk_given_up_text;

class SupersededReads {
public:
    SupersededReads() = default;
    SupersededReads(const SupersededReads&) = delete;
    SupersededReads& operator=(const SupersededReads&) = delete;

    // A running read; it leaves the list when the ticket goes.
    class Ticket {
    public:
        Ticket(SupersededReads& reads, std::uint64_t number, std::stop_source stop)
            : reads_(&reads), number_(number), stop_(std::move(stop)) {}
        Ticket(Ticket&& other) noexcept
            : reads_(std::exchange(other.reads_, nullptr)), number_(other.number_), stop_(other.stop_) {}
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket() {
            if (reads_) reads_->end(number_);
        }
        const std::stop_source& stop() const { return stop_; }

    private:
        SupersededReads* reads_;
        std::uint64_t number_;
        std::stop_source stop_;
    };

    // Starts a read of `kind` for `repository` asking for `asked`, stopping the running ones of the
    // same kind and repository that ask for anything else.
    Ticket begin(const std::string& repository, ReadKind kind, const std::string& asked);
    // Stops every running read of `kind` for `repository`.
    void stop_all(const std::string& repository, ReadKind kind);

private:
    struct Running {
        std::string repository;
        ReadKind kind;
        std::string asked;
        std::stop_source stop;
    };
    void end(std::uint64_t number);

    std::mutex mutex_;
    std::map<std::uint64_t, Running> running_;
    std::uint64_t last_ = 0;
};

}  // namespace morvik::commands
