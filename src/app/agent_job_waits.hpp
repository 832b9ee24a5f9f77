// How long an agent's job waits: for a busy repository, for the window to adopt it, and for the
// user's answer to one of its questions. Tests shorten them.
#pragma once

#include <chrono>

namespace morvik::app {

struct AgentJobWaits {
    std::chrono::milliseconds repository{std::chrono::seconds{120}};
    std::chrono::milliseconds adoption{std::chrono::seconds{5}};
    std::chrono::milliseconds answer{std::chrono::seconds{120}};
};

}  // namespace morvik::app
