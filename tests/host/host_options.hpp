// The headless test host's command line.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::test_host {

struct HostOptions {
    std::string data_dir;                      // --data-dir: read again by the set-up step itself
    std::string token;                         // --token: every request must carry it
    std::vector<bool> confirmations;           // --dialogs accept,decline,...: answers in order
    std::optional<std::string> picked_folder;  // --pick-folder PATH: the folder picker's answer
    std::chrono::seconds idle_timeout{30};     // --idle-timeout SECONDS: an idle connection closes
    // --agent-wait-ms MS: how long agents wait for a busy repository
    std::optional<std::chrono::milliseconds> agent_wait;
    // --agent-adoption-ms MS: how long an agent's job waits for the window to adopt it
    std::optional<std::chrono::milliseconds> agent_adoption;
    // --open-wait-ms MS: how long a read waits in an open (a FIFO's) before it is interrupted
    std::optional<std::chrono::milliseconds> open_wait;
};

// The arguments after the program name. Errors name the switch that is missing or wrong.
Result<HostOptions> parse_host_options(std::span<const std::string> args);

}  // namespace morvik::test_host
