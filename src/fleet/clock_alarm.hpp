// Waits of the fleet's coroutines on the program's clock (core/clock.hpp) rather than on asio's
// own: a test that puts a ManualClock in place drives the fleet's time-outs and back-offs by
// moving it, whatever the machine's load.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "core/clock.hpp"

namespace morvik::fleet {

// Waits until the clock reaches `deadline`.
boost::asio::awaitable<void> wait_until(TimePoint deadline);

// Rings once when the clock reaches its deadline, unless stopped first. The deadline may be moved
// while it waits (a ping restarts a limit). Used on one executor's thread, as a socket is.
class ClockAlarm {
public:
    ClockAlarm(boost::asio::any_io_executor executor, TimePoint deadline, std::function<void()> ring);
    ~ClockAlarm();  // stops it
    ClockAlarm(const ClockAlarm&) = delete;
    ClockAlarm& operator=(const ClockAlarm&) = delete;

    void move_to(TimePoint deadline);
    bool has_rung() const;

private:
    struct State;
    static boost::asio::awaitable<void> watch(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace morvik::fleet
