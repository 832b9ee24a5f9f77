// The fleet state, its snapshot for the window, and the "fleet-status" event.
#include "fleet/fleet_state.hpp"

#include "core/clock.hpp"

namespace morvik::fleet {

// Holds the operations on the one FleetState kept behind the mutex of FleetShared: building it
// around the stored identity, locking it, copying it into a FleetStatus and queueing frames for
// the connection. Readers get a copy made under the lock, so they can use it after the mutex is
// released. status_snapshot and queue_frame take a bare FleetState and lock nothing, so on the
// shared state their caller must already hold the guard.
FleetState new_fleet_state() {
    return FleetState{};
}

FleetGuard lock_fleet(FleetShared& shared) {
    return FleetGuard{std::unique_lock{shared.mutex}, shared.state};
}

std::int64_t unix_now() {
    const auto now = now_unix_seconds();
    return now < 0 ? 0 : now;
}

Fleet new_fleet(const std::filesystem::path& identity_path, FleetTiming timing) {
    auto shared = std::make_shared<FleetShared>();
    shared->timing = timing;
    shared->state.identity = load_identity(identity_path);
    shared->state.served_calls =
        std::make_shared<ServedCalls>(identity_path.parent_path() / "served_calls.json");
    shared->state.state = shared->state.identity ? "connecting" : "off";
    return Fleet{identity_path, std::move(shared)};
}

FleetStatus status_snapshot(const FleetState& state) {
    FleetStatus status;
    status.joined = state.identity.has_value();
    if (state.identity) {
        status.machine = state.identity->machine;
        status.join_string = state.identity->join_string;
    }
    status.state = state.state;
    status.note = state.note;
    status.retry_in = state.retry_in;
    status.machines = state.machines;
    // An expired certificate stays held; only the snapshot hides it.
    if (state.cert && state.cert->expires > unix_now()) status.grend_until = state.cert->expires;
    status.revision = state.revision;
    return status;
}

FleetStatus fleet_status(const Fleet& fleet) {
    auto guard = lock_fleet(fleet);
    return status_snapshot(guard.state);
}

void emit_fleet_status(app::EventSink& events, FleetShared& shared) {
    FleetStatus status;
    {
        auto guard = lock_fleet(shared);
        guard->revision += 1;
        status = status_snapshot(guard.state);
    }
    // Emitted after the lock is released, so two threads may emit in a different order than they
    // took their snapshots; the higher revision marks the later one.
    events.emit("fleet-status", json::encode(status));
}

Status queue_frame(FleetState& state, wire::Frame frame) {
    if (!state.outgoing || !state.outgoing->send(std::move(frame))) return fail("not connected to Grendak");
    return {};
}

}  // namespace morvik::fleet
