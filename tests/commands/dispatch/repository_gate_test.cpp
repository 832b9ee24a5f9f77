#include "commands/dispatch/repository_gate.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace morvik::commands {
namespace {

namespace asio = boost::asio;

// Runs the context until the test holds, for at most a few seconds.
template <class Done>
bool run_until(asio::io_context& io, Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < give_up) io.run_for(std::chrono::milliseconds(10));
    return done();
}

TEST(RepositoryGate, AdmitsTheBoundPerRepositoryAndTheNextWhenOneLeaves) {
    asio::io_context io;
    RepositoryGate gate{GateBounds{.per_repository = 2}};
    std::vector<std::optional<RepositoryGate::Pass>> held(4);
    auto enter = [&](std::size_t slot, std::string key) {
        asio::co_spawn(
            io, [&, slot, key]() -> asio::awaitable<void> { held[slot].emplace(co_await gate.enter(key)); },
            asio::detached);
    };
    enter(0, "/r");
    enter(1, "/r");
    enter(2, "/r");
    enter(3, "/other");
    ASSERT_TRUE(run_until(io, [&] { return held[0] && held[1] && held[3]; }));
    io.run_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(held[2].has_value()) << "a third place of /r waits";
    held[0].reset();
    EXPECT_TRUE(run_until(io, [&] { return held[2].has_value(); }));
}

// Every held place counts as slow at once here, so that what is tested is the share, not a clock:
// slow repositories together hold no more than the share, while a repository not seen slow is
// still let in, and a slow one stays held to the share after its places are given back.
TEST(RepositoryGate, SlowRepositoriesTogetherHoldNoMoreThanTheirShare) {
    asio::io_context io;
    RepositoryGate gate{GateBounds{.per_repository = 4,
                                   .slow_share = 3,
                                   .slow_after = std::chrono::milliseconds{0},
                                   .slow_for = std::chrono::hours{1}}};
    auto keep_running = asio::make_work_guard(io);  // the context runs out of work between steps
    std::vector<std::optional<RepositoryGate::Pass>> held(7);
    auto enter = [&](std::size_t slot, std::string key) {
        asio::co_spawn(
            io, [&, slot, key]() -> asio::awaitable<void> { held[slot].emplace(co_await gate.enter(key)); },
            asio::detached);
        io.run_for(std::chrono::milliseconds(20));
    };
    enter(0, "/a");
    enter(1, "/a");     // /a is slow now: 1 of the share
    enter(2, "/b");     // not seen slow yet: in, and the share is used up
    enter(3, "/b");     // slow, and the share is used up: waits
    enter(4, "/a");     // the same
    enter(5, "/good");  // first place of a repository not seen slow
    ASSERT_TRUE(run_until(io, [&] { return held[0] && held[1] && held[2] && held[5]; }));
    io.run_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(held[3].has_value());
    EXPECT_FALSE(held[4].has_value());

    held[0].reset();
    held[1].reset();
    held[5].reset();  // /good is slow too by now: every place is, here
    ASSERT_TRUE(run_until(io, [&] { return held[3] && held[4]; })) << "the share's places came free";
    held[2].reset();
    held[3].reset();
    enter(6, "/a");  // /a holds one and is still slow: within the share of 3 it gets a second
    EXPECT_TRUE(run_until(io, [&] { return held[6].has_value(); }));
}

// A read in the background lane holds one place of its repository at most, waits while a call in
// front waits, and is stopped when a call in front finds every place taken; a read stopped while
// it waits gets no place.
TEST(RepositoryGate, BackgroundReadsGiveWayToEveryCallInFront) {
    asio::io_context io;
    RepositoryGate gate{GateBounds{.per_repository = 2}};
    auto keep_running = asio::make_work_guard(io);
    std::vector<std::optional<RepositoryGate::Pass>> front(3);
    std::vector<std::optional<std::optional<RepositoryGate::Pass>>> back(3);
    std::vector<std::stop_source> stops(3);
    auto enter = [&](std::size_t slot) {
        asio::co_spawn(
            io, [&, slot]() -> asio::awaitable<void> { front[slot].emplace(co_await gate.enter("/r")); },
            asio::detached);
        io.run_for(std::chrono::milliseconds(20));
    };
    auto enter_background = [&](std::size_t slot) {
        asio::co_spawn(
            io,
            [&, slot]() -> asio::awaitable<void> {
                back[slot].emplace(co_await gate.enter_background("/r", stops[slot]));
            },
            asio::detached);
        io.run_for(std::chrono::milliseconds(20));
    };
    enter_background(0);
    ASSERT_TRUE(run_until(io, [&] { return back[0].has_value(); }));
    ASSERT_TRUE(back[0]->has_value());
    enter_background(1);  // the lane's one place is taken: it waits
    io.run_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(back[1].has_value());

    enter(0);
    ASSERT_TRUE(run_until(io, [&] { return front[0].has_value(); }));
    EXPECT_FALSE(stops[0].stop_requested()) << "a place was free";
    enter(1);  // every place taken, one by the background read: it is stopped
    EXPECT_TRUE(run_until(io, [&] { return stops[0].stop_requested(); }));
    EXPECT_FALSE(front[1].has_value());
    back[0]->reset();  // the stopped read ends and gives its place back
    ASSERT_TRUE(run_until(io, [&] { return front[1].has_value(); }));

    // Both places taken in front, a front call waiting: the waiting read stays out even once a
    // place comes free, which goes to the call in front.
    enter(2);
    front[0].reset();
    ASSERT_TRUE(run_until(io, [&] { return front[2].has_value(); }));
    EXPECT_FALSE(back[1].has_value());
    stops[1].request_stop();
    ASSERT_TRUE(run_until(io, [&] { return back[1].has_value(); }));
    EXPECT_FALSE(back[1]->has_value()) << "given up before it got in";
}

}  // namespace
}  // namespace morvik::commands
