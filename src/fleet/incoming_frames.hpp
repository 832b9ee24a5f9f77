// What arrives on a welcomed connection: the server's notices and answers, and the relays of the
// other machines (statuses, replies, job events; calls are refused until the dispatcher exists).
#pragma once

#include <memory>
#include <optional>

#include "app/event_sink.hpp"
#include "fleet/fleet_state.hpp"
#include "wire/frame.hpp"

namespace morvik::fleet {

// Nothing, or the end the connection takes: a revocation stops it with "this machine was revoked:
// join again to come back".
std::optional<ConnectionEnd> handle_incoming_frame(app::EventSink& events, FleetShared& shared,
                                                   const std::shared_ptr<OutgoingQueue>& own,
                                                   const wire::Frame& frame);

}  // namespace morvik::fleet
