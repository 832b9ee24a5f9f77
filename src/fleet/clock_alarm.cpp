// Sleeping until a time of the program's clock, looking again when the clock is moved by hand.
#include "fleet/clock_alarm.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace morvik::fleet {
namespace {

namespace asio = boost::asio;

// A clock moved by hand is looked at this often; the operating system's is slept on whole.
constexpr std::chrono::milliseconds hand_moved_look{5};

// A clock that moves by itself is slept on for all the time left. One moved by hand does not
// advance with the steady timer, so a sleep that long could miss the move.
std::chrono::steady_clock::duration next_look(TimePoint deadline) {
    if (!current_clock().moves_by_itself()) return hand_moved_look;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline - clock_now());
}

}  // namespace

asio::awaitable<void> wait_until(TimePoint deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (clock_now() < deadline) {
        timer.expires_after(next_look(deadline));
        // With as_tuple a cancelled wait comes back as a value instead of an exception. The loop
        // trusts the clock alone, so an early wake just leads to another wait.
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

struct ClockAlarm::State {
    explicit State(asio::any_io_executor executor) : timer(std::move(executor)) {}
    asio::steady_timer timer;
    TimePoint deadline;
    std::function<void()> ring;
    bool stopped = false;
    bool rung = false;
};

ClockAlarm::ClockAlarm(asio::any_io_executor executor, TimePoint deadline, std::function<void()> ring)
    : state_(std::make_shared<State>(executor)) {
    state_->deadline = deadline;
    state_->ring = std::move(ring);
    // The coroutine holds its own share of the state, so the state stays valid when the alarm is
    // destroyed while the coroutine still waits.
    asio::co_spawn(executor, watch(state_), asio::detached);
}

ClockAlarm::~ClockAlarm() {
    // The flag is set before the cancel, so the watch that the cancel wakes finds it and leaves
    // its loop. Dropping the callback also lets go of whatever it captured.
    state_->stopped = true;
    state_->ring = nullptr;
    state_->timer.cancel();
}

void ClockAlarm::move_to(TimePoint deadline) {
    // The timer is left alone. With a deadline of 30 s moved to 50 s, the watch wakes at 30 s,
    // finds the clock short of the deadline and sleeps the other 20 s.
    state_->deadline = deadline;
}

bool ClockAlarm::has_rung() const {
    return state_->rung;
}

asio::awaitable<void> ClockAlarm::watch(std::shared_ptr<State> state) {
    while (!state->stopped) {
        if (clock_now() >= state->deadline) {
            // Set before the callback runs, so code that the callback wakes already sees
            // has_rung() as true.
            state->rung = true;
            if (state->ring) state->ring();
            co_return;
        }
        state->timer.expires_after(next_look(state->deadline));
        co_await state->timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

}  // namespace morvik::fleet
