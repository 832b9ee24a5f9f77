// A bound on the commands one repository runs at a time, and on the share of the blocking pool
// that slow repositories hold together: a repository whose reads wait (a special file libgit2
// opens, a hung mount) then holds a few threads, and any number of such repositories hold no more
// than their share, never the whole pool.
#pragma once

#include <algorithm>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>

namespace morvik::commands {

struct GateBounds {
    unsigned per_repository = 4;  // places one repository holds at once
    unsigned slow_share = 8;      // places all slow repositories hold together
    // A place held longer than this makes its repository slow, from then until this long after
    // its last slow place ended.
    std::chrono::milliseconds slow_after{1000};
    std::chrono::milliseconds slow_for{30000};
};

// A bound of none would hold every call for ever: each is at least one place.
inline GateBounds at_least_one_place(GateBounds bounds) {
    bounds.per_repository = std::max(1u, bounds.per_repository);
    bounds.slow_share = std::max(1u, bounds.slow_share);
    return bounds;
}

class RepositoryGate {
public:
    explicit RepositoryGate(GateBounds bounds) : bounds_(at_least_one_place(bounds)) {}
    RepositoryGate(const RepositoryGate&) = delete;
    RepositoryGate& operator=(const RepositoryGate&) = delete;

    // A held place; it is given back when the pass goes.
    class Pass {
    public:
        Pass(RepositoryGate& gate, std::string key, std::uint64_t place)
            : gate_(&gate), key_(std::move(key)), place_(place) {}
        Pass(Pass&& other) noexcept
            : gate_(std::exchange(other.gate_, nullptr)), key_(std::move(other.key_)), place_(other.place_) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (gate_) gate_->leave(key_, place_);
        }

    private:
        RepositoryGate* gate_;
        std::string key_;
        std::uint64_t place_;
    };

    // Waits, on a timer of the calling task that holds no thread, until the repository keyed
    // `key` may take a place (below its bound and, when it is slow, below the slow share), and
    // takes one.
    // A call that finds every place taken while a background read holds one stops that read, so
    // that its place comes free at the read's next check.
    boost::asio::awaitable<Pass> enter(std::string key);

    // For a read nobody waits on (what the pointer rests on): one such place per repository at a
    // time, taken only while no other call of the repository waits, and stopped through `stop`
    // when another call needs it. None when `stop` was requested before a place came free.
    boost::asio::awaitable<std::optional<Pass>> enter_background(std::string key, std::stop_source stop);

private:
    using Clock = std::chrono::steady_clock;
    struct Repository {
        std::map<std::uint64_t, Clock::time_point> places;  // by place number, when each was taken
        Clock::time_point slow_until{};
        unsigned waiting = 0;                     // calls in front waiting for a place
        std::optional<std::uint64_t> background;  // the background read's place
        std::stop_source background_stop;
    };
    enum class Lane { Front, Background };

    std::optional<std::uint64_t> try_take(const std::string& key, Lane lane, const std::stop_source* stop);
    void mark_waiting(const std::string& key, int change);
    void leave(const std::string& key, std::uint64_t place);
    bool is_slow(Repository& repository, Clock::time_point now) const;
    unsigned slow_places(Clock::time_point now);

    const GateBounds bounds_;
    std::mutex mutex_;
    std::unordered_map<std::string, Repository> repositories_;
    std::uint64_t last_place_ = 0;
};

}  // namespace morvik::commands
