// The per-repository bound, counted under one mutex that is never held while waiting.
#include "commands/repository_gate.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

namespace morvik::commands {

namespace {

// Counts the places held for each key and makes callers of a full key poll: enter retries try_take
// every 50 ms, so waiters get places in no fixed order, and the Pass it returns calls leave when
// destroyed.
constexpr auto retry_step = std::chrono::milliseconds{50};

}  // namespace

boost::asio::awaitable<RepositoryGate::Pass> RepositoryGate::enter(std::string key) {
    boost::asio::steady_timer timer{co_await boost::asio::this_coro::executor};
    while (!try_take(key)) {
        timer.expires_after(retry_step);
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
    co_return Pass{*this, std::move(key)};
}

bool RepositoryGate::try_take(const std::string& key) {
    std::lock_guard lock{mutex_};
    unsigned& held = held_[key];
    if (held >= per_repository_) return false;
    ++held;
    return true;
}

void RepositoryGate::leave(const std::string& key) {
    std::lock_guard lock{mutex_};
    auto found = held_.find(key);
    if (found == held_.end()) return;
    // Erasing at zero keeps finished keys from piling up; the next try_take starts again from 0.
    if (--found->second == 0) held_.erase(found);
}

}  // namespace morvik::commands
