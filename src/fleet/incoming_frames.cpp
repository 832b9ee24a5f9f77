// Handling each frame of a welcomed connection.
#include "fleet/incoming_frames.hpp"

#include <algorithm>

#include "core/json_record.hpp"
#include "fleet/remote_calls.hpp"
#include "fleet/remote_url_key.hpp"
#include "fleet/repo_statuses.hpp"
#include "fleet/serve_remote_call.hpp"
#include "wire/grend_cert.hpp"
#include "wire/peer_message.hpp"
#include "wire/sealed.hpp"

namespace morvik::fleet {
namespace {

// Opens each frame of a live connection and routes its content by type, passing the fleet lock
// along as a FleetGuard. Server messages change the machine list, end the connection or answer a
// waiting request; relays carry calls, replies and events of other machines; an undelivered frame
// fails the call it belongs to. The handlers release the guard before they emit events or serve a
// call, and Seen holds copies of the identity and secret that stay usable after that. A frame
// whose seal does not open is dropped and the connection goes on.
struct Seen {
    Identity identity;
    wire::BoxSecret secret;
};

// The server's notices change the machine list; its answers go to the oldest waiting request.
std::optional<ConnectionEnd> on_server_message(app::EventSink& events, FleetShared& shared, FleetGuard guard,
                                               const wire::FromServer& message) {
    if (const auto* presence = std::get_if<wire::PresenceMessage>(&message)) {
        const auto& record = presence->machine;
        auto& machines = guard->machines;
        bool is_new = false;
        if (record.revoked) {
            // The key is remembered apart from the machine list, so relays stay refused even if a
            // later presence lists a machine with this key again.
            guard->revoked_keys.insert(record.box_key);
            std::erase_if(machines, [&](const auto& m) { return m.name == record.name; });
            std::erase_if(guard->statuses,
                          [&](const auto& entry) { return entry.first.first == record.name; });
        } else if (auto found = std::ranges::find(machines, record.name, &wire::MachineInfo::name);
                   found != machines.end()) {
            *found = record;
        } else {
            machines.push_back(record);
            is_new = true;
        }
        // emit_fleet_status takes the same mutex, which is not recursive, so keeping the guard
        // here would deadlock.
        guard.lock.unlock();
        // Only a name that was not listed before leads here; news of a known machine just replaces
        // its record in place.
        if (is_new) send_statuses(shared, record.name, std::nullopt);
        emit_fleet_status(events, shared);
        events.emit("fleet-statuses", json::Value::null());
        return std::nullopt;
    }
    if (std::holds_alternative<wire::RevokedMessage>(message))
        return Stopped{"this machine was revoked: join again to come back"};
    // Answers are matched by order alone, so each message uses up exactly one slot, even one whose
    // waiter gave up. With A (given up) and B waiting, the first answer goes to A and the second
    // to B; skipping A would hand B the wrong answer. With no slot waiting the message is dropped.
    while (!guard->pending_replies.empty()) {
        auto slot = std::move(guard->pending_replies.front());
        guard->pending_replies.pop_front();
        slot->complete(message);  // a waiter that gave up drops it
        break;
    }
    return std::nullopt;
}

void on_job_event(app::EventSink& events, FleetGuard guard, const std::string& from, const json::Value& data);

// Takes over the lock and handles one decoded message. The sender is relay.from, whose listed key
// opened the seal; nothing inside the message itself decides who is speaking.
void on_peer_message(app::EventSink& events, FleetShared& shared, FleetGuard guard, const Seen& seen,
                     const std::shared_ptr<OutgoingQueue>& own, const wire::RelayFrame& relay,
                     const std::string& sender_key, const wire::Peer& message) {
    if (const auto* call = std::get_if<wire::PeerCall>(&message)) {
        // Whoever runs the fleet server sees every sealed call pass and could send it again, on
        // this connection or a later one. A caller seals each call under a fresh nonce, so a nonce
        // served before is a replay; it is remembered while the call's session lasts, since a
        // replay after that fails the session check.
        const std::int64_t now = unix_now();
        auto checked = wire::check_grend_cert(call->cert, seen.identity.server_sign, relay.from, now);
        // The pointer is copied under the lock because fleet_leave may replace the whole state
        // once it is released. ServedCalls has a lock of its own for the work that follows.
        const auto served = guard->served_calls;
        guard.lock.unlock();
        if (checked) {
            // Only a call whose pass was accepted is recorded, so refused calls take no room. The
            // sender is part of the key, so equal nonces from two machines do not collide: machine
            // alpha with nonce n1 gives "alpha n1".
            auto recorded = served->record(relay.from + " " + relay.sealed.nonce, call->cert.expires, now);
            if (!recorded) checked = std::unexpected(recorded.error());
        }
        // A failed check does not return early: its error travels on in checked, so the call must
        // not be run before that value is looked at.
        serve_remote_call(shared, own,
                          RemoteCall{relay.id, relay.from, sender_key, seen.secret, checked, call->command,
                                     call->args.value});
        return;
    }
    if (const auto* reply = std::get_if<wire::PeerReply>(&message)) {
        auto entry = guard->pending_calls.find(relay.id);
        if (entry == guard->pending_calls.end()) return;
        auto slot = std::move(entry->second);
        // The entry leaves the map before its slot is completed, so a second reply with the same
        // id finds nothing and is ignored.
        guard->pending_calls.erase(entry);
        if (reply->result)
            slot->complete(reply->result->value);
        else
            slot->complete(fail(reply->result.error()));
        return;
    }
    // The branches above have returned for the other kinds of message. std::get throws on a
    // different alternative, so a new one in wire::Peer needs its own branch before this line.
    const auto& event = std::get<wire::PeerEvent>(message);
    if (event.kind == "job") return on_job_event(events, std::move(guard), relay.from, event.data.value);
    if (event.kind != "status") return;
    const auto* url = event.data.value.find("url");
    if (!url || url->kind != json::Kind::String) return;
    // Spellings of a URL that normalize to the same text share one entry per machine, and the
    // newest status replaces the one before.
    guard->statuses[{relay.from, normalize_remote_url(url->text)}] = event.data.value;
    guard.lock.unlock();
    events.emit("fleet-statuses", json::Value::null());
}

// A job is known only if its id was started on the machine the event came from. Events of a known
// job are emitted, or buffered while it is flushing; others are kept as early events under their
// machine and id until a reply names the job.
void on_job_event(app::EventSink& events, FleetGuard guard, const std::string& from,
                  const json::Value& data) {
    const auto* id = data.find("job_id");
    const std::string job_id = id && id->kind == json::Kind::String ? id->text : std::string{};
    if (auto job = guard->remote_jobs.find(job_id);
        job != guard->remote_jobs.end() && job->second.machine == from) {
        // The caller is still emitting the job's earlier events: this one waits its turn.
        if (job->second.flushing) {
            job->second.buffered.push_back(data);
            return;
        }
        // The final event ends the bookkeeping for this job, and job is invalid after the erase. A
        // final event that arrives during flushing is buffered above instead, so the entry
        // survives for whoever empties the buffer.
        if (job_event_is_final(data)) guard->remote_jobs.erase(job);
        guard.lock.unlock();
        events.emit("job-event", data);
        return;
    }
    auto& early = guard->early_job_events;
    auto entry = std::ranges::find_if(
        early, [&](const EarlyJobEvents& e) { return e.machine == from && e.job_id == job_id; });
    if (entry != early.end()) {
        entry->events.push_back(data);
        return;
    }
    early.push_back(EarlyJobEvents{from, job_id, {data}});
    // The limit counts jobs, not events: with 16 held, a 17th job pushes out the oldest one with
    // everything stored for it.
    if (early.size() > max_early_jobs) early.pop_front();
}

// Replies under the id of the relay itself, so the sender can match the error to its waiting call.
// It needs no lock, since it works on copies and the connection's own queue.
void answer_unreadable(const Seen& seen, const std::shared_ptr<OutgoingQueue>& own,
                       const wire::RelayFrame& relay, const std::string& sender_key,
                       const std::string& error) {
    auto sealed = wire::seal_peer_message(seen.secret, sender_key, wire::PeerReply{std::unexpected(error)});
    if (sealed && own) (void)own->send(wire::RelayFrame{relay.id, "", relay.from, *sealed, std::nullopt});
}

// No reply will come for a frame that was not delivered, so the waiting call gets the reason now.
// An id that is no longer pending is ignored.
void on_undelivered(FleetGuard guard, const wire::UndeliveredFrame& undelivered) {
    auto entry = guard->pending_calls.find(undelivered.id);
    if (entry == guard->pending_calls.end()) return;
    auto slot = std::move(entry->second);
    guard->pending_calls.erase(entry);
    slot->complete(fail(undelivered.reason));
}

}  // namespace

std::optional<ConnectionEnd> handle_incoming_frame(app::EventSink& events, FleetShared& shared,
                                                   const std::shared_ptr<OutgoingQueue>& own,
                                                   const wire::Frame& frame) {
    auto guard = lock_fleet(shared);
    // Without an identity, as after fleet_leave, there is no key to open anything with, so late
    // frames are dropped.
    if (!guard->identity) return std::nullopt;
    auto secret = identity_box_secret(*guard->identity);
    if (!secret) return std::nullopt;
    const Seen seen{*guard->identity, *secret};

    if (const auto* from_server = std::get_if<wire::FromServerFrame>(&frame)) {
        auto message = wire::open_server_message(seen.secret, seen.identity.server_box, from_server->sealed);
        if (!message) return std::nullopt;
        return on_server_message(events, shared, std::move(guard), *message);
    }
    if (const auto* relay = std::get_if<wire::RelayFrame>(&frame)) {
        auto sender = std::ranges::find(guard->machines, relay->from, &wire::MachineInfo::name);
        if (sender == guard->machines.end() || guard->revoked_keys.contains(sender->box_key))
            return std::nullopt;
        // Copied because sender points into the machine list, which other threads may change once
        // the guard is released.
        const std::string sender_key = sender->box_key;
        auto plaintext = wire::open_sealed(seen.secret, sender_key, relay->sealed);
        if (!plaintext) return std::nullopt;  // not the sender's: nothing to answer
        const std::string_view text(reinterpret_cast<const char*>(plaintext->data()), plaintext->size());
        auto message = json::read_json<wire::Peer>(text);
        if (!message) {
            // The sender's own message that cannot be read (nested too deep, say): it hears why,
            // as the local path answers a request it cannot read, rather than waiting it out.
            guard.lock.unlock();
            answer_unreadable(seen, own, *relay, sender_key, message.error());
            return std::nullopt;
        }
        on_peer_message(events, shared, std::move(guard), seen, own, *relay, sender_key, *message);
        return std::nullopt;
    }
    if (const auto* undelivered = std::get_if<wire::UndeliveredFrame>(&frame))
        on_undelivered(std::move(guard), *undelivered);
    return std::nullopt;
}

}  // namespace morvik::fleet
