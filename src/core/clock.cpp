// The system clock, and the switch that lets tests put another in its place.
#include "core/clock.hpp"

#include <atomic>
#include <thread>

namespace morvik {
namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() override { return std::chrono::system_clock::now(); }
    void sleep_for(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }
};

// Never destroyed: a thread still running as the program ends may ask the time.
Clock& os_clock() {
    static Clock* clock = new SystemClock;
    return *clock;
}

// None: the operating system's.
std::atomic<Clock*> active_clock{nullptr};

}  // namespace

Clock& current_clock() {
    Clock* replacement = active_clock.load();
    return replacement ? *replacement : os_clock();
}

TimePoint clock_now() {
    return current_clock().now();
}

std::int64_t now_unix_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_now().time_since_epoch()).count();
}

std::int64_t now_unix_millis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_now().time_since_epoch()).count();
}

void sleep_for(std::chrono::milliseconds wait) {
    current_clock().sleep_for(wait);
}

ClockOverride::ClockOverride(Clock& replacement) : previous_(active_clock.exchange(&replacement)) {}

ClockOverride::~ClockOverride() {
    active_clock.store(previous_);
}

}  // namespace morvik
