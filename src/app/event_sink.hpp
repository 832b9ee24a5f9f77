// Where named events for the front end go ("job-event", "log-entry", ...): the window shell in the
// desktop program, the event stream in the headless test host. Header only, so that every module
// that emits can name it.
#pragma once

#include <string_view>

#include "core/json_value.hpp"

namespace morvik::app {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Callable from any thread; never blocks on the front end. Every subscriber receives the
    // events in the order of these calls, none lost.
    virtual void emit(std::string_view event, const json::Value& payload) = 0;
};

}  // namespace morvik::app
