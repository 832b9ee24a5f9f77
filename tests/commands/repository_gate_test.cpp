/*
 * Checks that the gate admits a fixed number of holders per repository key, makes the next one
 * wait, and lets it in when a pass is destroyed.
 */
#include "commands/repository_gate.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>
#include <vector>

namespace morvik::commands {
namespace {

namespace asio = boost::asio;

// Runs the context until the test holds, for at most a few seconds.
template <class Done>
bool run_until(asio::io_context& io, Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < give_up) io.run_for(std::chrono::milliseconds(10));
    // Asked once more, so a condition met in the last slice still counts.
    return done();
}

TEST(RepositoryGate, AdmitsTheBoundPerRepositoryAndTheNextWhenOneLeaves) {
    asio::io_context io;
    RepositoryGate gate{2};
    std::vector<std::optional<RepositoryGate::Pass>> held(4);
    auto enter = [&](std::size_t slot, std::string key) {
        // co_spawn gets the lambda itself and keeps it alive; calling it here would leave the
        // coroutine with captures of a destroyed temporary.
        asio::co_spawn(
            io, [&, slot, key]() -> asio::awaitable<void> { held[slot].emplace(co_await gate.enter(key)); },
            asio::detached);
    };
    enter(0, "/r");
    enter(1, "/r");
    enter(2, "/r");
    enter(3, "/other");
    ASSERT_TRUE(run_until(io, [&] { return held[0] && held[1] && held[3]; }));
    // Gives the third entry time to get in wrongly before its absence is checked.
    io.run_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(held[2].has_value()) << "a third place of /r waits";
    held[0].reset();
    EXPECT_TRUE(run_until(io, [&] { return held[2].has_value(); }));
}

}  // namespace
}  // namespace morvik::commands
