// A bound on the commands one repository runs at a time: a repository whose reads never end (a
// special file libgit2 waits on, a hung mount) then holds a few threads, never the whole pool.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <mutex>
#include <string>
#include <unordered_map>

namespace morvik::commands {

class RepositoryGate {
public:
    explicit RepositoryGate(unsigned per_repository) : per_repository_(per_repository) {}
    RepositoryGate(const RepositoryGate&) = delete;
    RepositoryGate& operator=(const RepositoryGate&) = delete;

    // A held place; it is given back when the pass goes.
    class Pass {
    public:
        Pass(RepositoryGate& gate, std::string key) : gate_(&gate), key_(std::move(key)) {}
        Pass(Pass&& other) noexcept
            : gate_(std::exchange(other.gate_, nullptr)), key_(std::move(other.key_)) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (gate_) gate_->leave(key_);
        }

    private:
        RepositoryGate* gate_;
        std::string key_;
    };

    // Waits, on a timer of the calling task that holds no thread, until the repository keyed
    // `key` has fewer than the bound of places held, and takes one.
    boost::asio::awaitable<Pass> enter(std::string key);

private:
    bool try_take(const std::string& key);
    void leave(const std::string& key);

    const unsigned per_repository_;
    std::mutex mutex_;
    std::unordered_map<std::string, unsigned> held_;
};

}  // namespace morvik::commands
