// The one connection to the fleet server while this machine is in a fleet: introduced with the
// keys it joined with, carrying frames both ways once welcomed, retried with a growing delay
// (2, 4, 8 … 300 s; 2 s again after a welcomed connection drops).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>

#include "app/event_sink.hpp"
#include "fleet/fleet_state.hpp"

namespace morvik::fleet {

// Raises the generation (retiring any older task) and starts a new task; does not wait for it.
void start_connection(app::EventSink& events, const Fleet& fleet);

// At setup: starts the connection when the state holds an identity.
void resume_connection(app::EventSink& events, const Fleet& fleet);

// The task of one generation; it ends by itself once another generation is current, without
// touching the state again.
boost::asio::awaitable<void> fleet_connection_task(app::EventSink& events,
                                                   std::shared_ptr<FleetShared> shared,
                                                   std::uint64_t generation);

}  // namespace morvik::fleet
