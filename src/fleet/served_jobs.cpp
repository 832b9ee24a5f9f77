// Relaying the events of jobs other machines started here.
#include "fleet/served_jobs.hpp"

#include <algorithm>

#include "fleet/remote_calls.hpp"
#include "wire/peer_message.hpp"

namespace morvik::fleet {
namespace {

// Passes each job's events to the machine that started it, whether the events or the word of who
// started it comes first. route_job_event sends an event at once when served_jobs names a machine,
// else keeps it in local_job_events; relay_job_event later takes that list out, records the
// machine and sends the list in order. Both work under the fleet lock.
constexpr std::size_t max_local_jobs = 16;

// The lock held. seal_peer_message takes SSH key paths out of job events before they leave.
void send_job_event(FleetState& state, const std::string& machine, const json::Value& value) {
    // Without an identity, a connection, a known machine or a sealed message the event is dropped
    // and not tried again.
    if (!state.identity || !state.outgoing) return;
    auto target = std::ranges::find(state.machines, machine, &wire::MachineInfo::name);
    if (target == state.machines.end()) return;
    auto secret = identity_box_secret(*state.identity);
    if (!secret) return;
    auto sealed =
        wire::seal_peer_message(*secret, target->box_key, wire::PeerEvent{"job", wire::FreeValue{value}});
    if (!sealed) return;
    (void)state.outgoing->send(wire::RelayFrame{wire::new_relay_id(), "", machine, *sealed, std::nullopt});
}

}  // namespace

void relay_job_event(const Fleet& fleet, const std::string& job_id, const std::string& machine) {
    auto guard = lock_fleet(fleet);
    std::vector<json::Value> published;
    auto& kept = guard->local_job_events;
    if (auto entry = std::ranges::find(kept, job_id, &LocalJobEvents::job_id); entry != kept.end()) {
        published = std::move(entry->events);
        kept.erase(entry);
    }
    // With nothing kept, any_of is false and the job is registered, so its later events are sent.
    if (!std::ranges::any_of(published, job_event_is_final)) guard->served_jobs[job_id] = machine;
    for (const auto& event : published) send_job_event(guard.state, machine, event);
}

void route_job_event(const Fleet& fleet, const std::string& job_id, const json::Value& envelope) {
    auto guard = lock_fleet(fleet);
    if (!guard->identity) return;
    if (auto served = guard->served_jobs.find(job_id); served != guard->served_jobs.end()) {
        // A copy, since the erase below would leave a reference into the map dangling.
        const std::string machine = served->second;
        if (job_event_is_final(envelope)) guard->served_jobs.erase(served);
        send_job_event(guard.state, machine, envelope);
        return;
    }
    auto& kept = guard->local_job_events;
    if (auto entry = std::ranges::find(kept, job_id, &LocalJobEvents::job_id); entry != kept.end()) {
        entry->events.push_back(envelope);
        return;
    }
    kept.push_back(LocalJobEvents{job_id, {envelope}});
    // The 17th job pushes out the one whose first event came earliest.
    if (kept.size() > max_local_jobs) kept.pop_front();
}

}  // namespace morvik::fleet
