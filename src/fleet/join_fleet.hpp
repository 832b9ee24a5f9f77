// Joining a fleet with a join string, and leaving it on this machine alone.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "app/event_sink.hpp"
#include "core/result.hpp"
#include "fleet/fleet_state.hpp"

namespace morvik::fleet {

struct JoinArguments {
    std::string join_string;
    std::string name;
    std::string password;  // sent in the sealed join request, kept nowhere
    std::string code;
};

// Proves the server is the one the join string names before anything is sent, joins, stores
// fleet.json and starts the connection. Errors: "this machine is in a fleet already: leave it
// first", "a join is in progress already", the join string's, "no answer from {url}",
// "couldn't reach {url}: {cause}", those of reading a frame, "not a Grendak: no challenge",
// "this is not the Grendak your join string names: its key doesn't match. Nothing was sent.",
// "the connection dropped: {cause}", "unexpected frame from Grendak", the opening errors,
// the refusal's reason, "unexpected answer: …", those of save_identity.
boost::asio::awaitable<Result<FleetStatus>> fleet_join(app::EventSink& events, Fleet fleet,
                                                       JoinArguments arguments);

// Resets the state (revision and this machine's statuses kept), deletes fleet.json, emits the
// status. Error: the operating system's text when fleet.json cannot be deleted.
Result<FleetStatus> fleet_leave(const Fleet& fleet, app::EventSink& events);

}  // namespace morvik::fleet
