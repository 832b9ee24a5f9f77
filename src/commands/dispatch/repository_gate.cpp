// The per-repository bound and the slow share, counted under one mutex that is never held while
// waiting. Slowness is seen from the places' ages each time a place is asked for: a slow
// repository stays slow for a while after its place is given back, so that its next calls do not
// take the pool again before they are seen to be slow.
#include "commands/dispatch/repository_gate.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace morvik::commands {

namespace {

constexpr auto retry_step = std::chrono::milliseconds{50};

}  // namespace

boost::asio::awaitable<RepositoryGate::Pass> RepositoryGate::enter(std::string key) {
    if (auto place = try_take(key, Lane::Front, nullptr)) co_return Pass{*this, std::move(key), *place};
    // Counted while it waits, so that no background read takes a place before it.
    struct Waiting {
        RepositoryGate& gate;
        const std::string& key;
        ~Waiting() { gate.mark_waiting(key, -1); }
    };
    mark_waiting(key, +1);
    Waiting waiting{*this, key};
    boost::asio::steady_timer timer{co_await boost::asio::this_coro::executor};
    for (;;) {
        timer.expires_after(retry_step);
        co_await timer.async_wait(boost::asio::use_awaitable);
        if (auto place = try_take(key, Lane::Front, nullptr)) co_return Pass{*this, key, *place};
    }
}

boost::asio::awaitable<std::optional<RepositoryGate::Pass>> RepositoryGate::enter_background(
    std::string key, std::stop_source stop) {
    boost::asio::steady_timer timer{co_await boost::asio::this_coro::executor};
    for (;;) {
        if (stop.stop_requested()) co_return std::nullopt;
        if (auto place = try_take(key, Lane::Background, &stop))
            co_return Pass{*this, std::move(key), *place};
        timer.expires_after(retry_step);
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
}

void RepositoryGate::mark_waiting(const std::string& key, int change) {
    std::lock_guard lock{mutex_};
    Repository& repository = repositories_[key];
    repository.waiting = static_cast<unsigned>(static_cast<int>(repository.waiting) + change);
}

bool RepositoryGate::is_slow(Repository& repository, Clock::time_point now) const {
    for (const auto& [place, taken] : repository.places)
        if (now - taken >= bounds_.slow_after)
            repository.slow_until = std::max(repository.slow_until, now + bounds_.slow_for);
    return now < repository.slow_until;
}

unsigned RepositoryGate::slow_places(Clock::time_point now) {
    unsigned held = 0;
    for (auto& [key, repository] : repositories_)
        if (is_slow(repository, now)) held += static_cast<unsigned>(repository.places.size());
    return held;
}

std::optional<std::uint64_t> RepositoryGate::try_take(const std::string& key, Lane lane,
                                                      const std::stop_source* stop) {
    std::lock_guard lock{mutex_};
    const auto now = Clock::now();
    std::erase_if(repositories_, [&](const auto& entry) {
        return entry.second.places.empty() && entry.second.waiting == 0 && now >= entry.second.slow_until;
    });
    Repository& repository = repositories_[key];
    if (repository.places.size() >= bounds_.per_repository) {
        if (lane == Lane::Front && repository.background) repository.background_stop.request_stop();
        return std::nullopt;
    }
    if (lane == Lane::Background && (repository.background || repository.waiting > 0)) return std::nullopt;
    if (is_slow(repository, now) && slow_places(now) >= bounds_.slow_share) return std::nullopt;
    const std::uint64_t place = ++last_place_;
    repository.places.emplace(place, now);
    if (lane == Lane::Background) {
        repository.background = place;
        repository.background_stop = *stop;
    }
    return place;
}

void RepositoryGate::leave(const std::string& key, std::uint64_t place) {
    std::lock_guard lock{mutex_};
    auto found = repositories_.find(key);
    if (found == repositories_.end()) return;
    Repository& repository = found->second;
    const auto now = Clock::now();
    is_slow(repository, now);  // a place that ends slow marks its repository for a while
    repository.places.erase(place);
    if (repository.background == place) repository.background.reset();
}

}  // namespace morvik::commands
