// Jobs another machine started here: every event they publish also goes to that machine, as a
// "job" event, until the final one.
#pragma once

#include <string>

#include "core/json_value.hpp"
#include "fleet/fleet_state.hpp"

namespace morvik::fleet {

// Registers a job a remote call just started and sends the caller the events published so far,
// in the same lock section, so that none published meanwhile can overtake them. A job whose final
// event is among them is not registered.
void relay_job_event(const Fleet& fleet, const std::string& job_id, const std::string& machine);

// For every event of every job here, before the window gets it: sent to the job's caller, or kept
// (16 jobs at most) in case a remote call turns out to have started it. Nothing in no fleet.
void route_job_event(const Fleet& fleet, const std::string& job_id, const json::Value& envelope);

}  // namespace morvik::fleet
