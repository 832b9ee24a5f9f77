// The check rules sent by the front end pass before they are stored.
#pragma once

#include "agent/mode.hpp"
#include "core/result.hpp"

namespace morvik::agent {

// Goes through the keys in ascending order and answers the first fault: "no action or group
// named {key}", "{tool} goes with the rest of {group}", "{key} is only ever off or allowed".
Status validate_rules(const Rules& rules);

}  // namespace morvik::agent
