// The program's clock: the present moment and waits, replaceable by tests that would otherwise
// wait through back-offs and time-outs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace morvik {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep_for(std::chrono::milliseconds wait) = 0;
    // False for a clock whose time moves only when a test moves it: asynchronous waits on it
    // (clock_wait.hpp) look at it often instead of sleeping the whole wait.
    virtual bool moves_by_itself() const { return true; }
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

// A clock for tests: its time moves only when set, advanced or slept on, so a wait returns at
// once. Safe to read from one thread while a test moves it from another.
class ManualClock : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint{}) : now_(start.time_since_epoch().count()) {}
    TimePoint now() override { return TimePoint{TimePoint::duration{now_.load()}}; }
    void sleep_for(std::chrono::milliseconds wait) override { advance(wait); }
    bool moves_by_itself() const override { return false; }
    void set(TimePoint moment) { now_ = moment.time_since_epoch().count(); }
    void advance(std::chrono::milliseconds step) {
        now_ += std::chrono::duration_cast<TimePoint::duration>(step).count();
    }

private:
    std::atomic<TimePoint::rep> now_;
};

}  // namespace morvik
