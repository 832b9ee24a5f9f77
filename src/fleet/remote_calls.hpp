// Talking through the connection the connection task owns: requests to the fleet server, and
// calls of commands on another machine. Both queue a frame and wait on a reply slot; both block
// the calling thread (run them on a blocking pool).
#pragma once

#include <string>

#include "app/event_sink.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "fleet/fleet_state.hpp"
#include "wire/server_messages.hpp"

namespace morvik::fleet {

// The server's answer, of whatever kind. Errors: "this machine is in no fleet", the sealing
// error, "not connected to Grendak", "Grendak didn't answer" (30 s), "the connection to Grendak
// dropped".
Result<wire::FromServer> request_reply(FleetShared& shared, const wire::ToServer& request);

// The other machine's answer. Renews the grend session first when at most 600 s are left. Errors:
// "take command first: remote work needs a Grend session", "the Grend session has ended: take
// command again", those of request_reply, "this machine is in no fleet", "no machine named {name}
// in the fleet", "not connected to Grendak", the sealing error, "{name} didn't answer" (120 s),
// the other machine's error, the server's reason for not delivering, "the connection to Grendak
// dropped". A call that starts a job makes this machine follow the job's events.
Result<json::Value> remote_call(app::EventSink& events, FleetShared& shared, const std::string& machine,
                                const std::string& command, const json::Value& args);

// The machine a job this machine started elsewhere runs on; none for a job of its own.
std::optional<std::string> remote_job_owner(const Fleet& fleet, const std::string& job_id);

// Whether a relayed job event is its job's last ("done", "checked", "synced", "failed").
bool job_event_is_final(const json::Value& data);

}  // namespace morvik::fleet
