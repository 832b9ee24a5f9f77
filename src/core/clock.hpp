// The program's clock: the present moment and waits, replaceable by tests that would otherwise
// wait through back-offs and time-outs.
#pragma once

#include <chrono>
#include <cstdint>

namespace morvik {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep_for(std::chrono::milliseconds wait) = 0;
};

// The clock in use: the operating system's unless a ClockOverride is alive.
Clock& current_clock();

TimePoint clock_now();
std::int64_t now_unix_seconds();
std::int64_t now_unix_millis();
void sleep_for(std::chrono::milliseconds wait);

// Makes `replacement` the clock in use for its lifetime; the previous one comes back after.
class ClockOverride {
public:
    explicit ClockOverride(Clock& replacement);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    Clock* previous_;
};

// A clock for tests: its time moves only when set or slept on, so a wait returns at once.
class ManualClock : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint{}) : now_(start) {}
    TimePoint now() override { return now_; }
    void sleep_for(std::chrono::milliseconds wait) override { now_ += wait; }
    void set(TimePoint moment) { now_ = moment; }

private:
    TimePoint now_;
};

}  // namespace morvik
