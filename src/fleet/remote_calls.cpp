// Requests to the fleet server and sealed calls to other machines, with their time limits.
#include "fleet/remote_calls.hpp"

#include <algorithm>

#include "wire/peer_message.hpp"

namespace morvik::fleet {
namespace {

constexpr std::uint64_t request_limit_seconds = 30;
constexpr std::uint64_t call_limit_seconds = 120;
constexpr std::int64_t renew_within_seconds = 600;
constexpr std::string_view no_session = "take command first: remote work needs a Grend session";

// Step 2 of a call: a session close to its end is renewed before it is used.
Result<wire::GrendCert> current_session(app::EventSink& events, FleetShared& shared) {
    std::optional<wire::GrendCert> cert = lock_fleet(shared)->cert;
    const auto now = unix_now();
    if (!cert || cert->expires <= now) return fail(std::string(no_session));
    if (cert->expires - now > renew_within_seconds) return *cert;
    auto answer = request_reply(shared, wire::RenewRequest{});
    if (!answer) return fail(answer.error());
    const auto* command = std::get_if<wire::CommandMessage>(&*answer);
    lock_fleet(shared)->cert = command ? std::optional{command->cert} : std::nullopt;
    emit_fleet_status(events, shared);
    if (!command) return fail("the Grend session has ended: take command again");
    return command->cert;
}

bool starts_a_job(const std::string& command, const json::Value& result) {
    return command.starts_with("start_") && command.ends_with("_job") && result.kind == json::Kind::String;
}

// Registers the job and emits the events that came before its reply, then any that came while
// those were emitted, before later events may be emitted by the connection as they arrive.
void follow_job(app::EventSink& events, FleetShared& shared, const std::string& machine,
                const std::string& job_id) {
    std::vector<json::Value> early;
    {
        auto guard = lock_fleet(shared);
        auto& buffered = guard->early_job_events;
        auto entry = std::ranges::find_if(
            buffered, [&](const EarlyJobEvents& e) { return e.machine == machine && e.job_id == job_id; });
        if (entry != buffered.end()) {
            early = std::move(entry->events);
            buffered.erase(entry);
        }
        if (std::ranges::any_of(early, job_event_is_final)) {
            guard.lock.unlock();
            for (const auto& event : early) events.emit("job-event", event);
            return;
        }
        guard->remote_jobs[job_id] = RemoteJob{machine, true, {}};
    }
    for (;;) {
        for (const auto& event : early) events.emit("job-event", event);
        auto guard = lock_fleet(shared);
        auto job = guard->remote_jobs.find(job_id);
        if (job == guard->remote_jobs.end()) return;  // left the fleet meanwhile
        early = std::move(job->second.buffered);
        job->second.buffered.clear();
        if (early.empty()) {
            job->second.flushing = false;
            return;
        }
        if (std::ranges::any_of(early, job_event_is_final)) guard->remote_jobs.erase(job);
    }
}

}  // namespace

std::optional<std::string> remote_job_owner(const Fleet& fleet, const std::string& job_id) {
    auto guard = lock_fleet(fleet);
    auto job = guard->remote_jobs.find(job_id);
    if (job == guard->remote_jobs.end()) return std::nullopt;
    return job->second.machine;
}

bool job_event_is_final(const json::Value& data) {
    const auto* event = data.find("event");
    const auto* kind = event ? event->find("kind") : nullptr;
    if (!kind || kind->kind != json::Kind::String) return false;
    return kind->text == "done" || kind->text == "checked" || kind->text == "synced" ||
           kind->text == "failed";
}

Result<wire::FromServer> request_reply(FleetShared& shared, const wire::ToServer& request) {
    auto slot = std::make_shared<ReplySlot<wire::FromServer>>();
    {
        auto guard = lock_fleet(shared);
        if (!guard->identity) return fail("this machine is in no fleet");
        auto secret = identity_box_secret(*guard->identity);
        if (!secret) return fail(secret.error());
        auto sealed = wire::seal_server_request(*secret, guard->identity->server_box, request);
        if (!sealed) return fail(sealed.error());
        if (!guard->outgoing) return fail("not connected to Grendak");
        // One section: the order of the slots is the order in which the requests leave.
        guard->pending_replies.push_back(slot);
        if (!guard->outgoing->send(wire::ToServerFrame{wire::box_public_key(*secret), *sealed})) {
            guard->pending_replies.pop_back();
            return fail("not connected to Grendak");
        }
    }
    auto outcome = slot->wait_for(shared.timing.of(request_limit_seconds));
    if (auto* answer = std::get_if<wire::FromServer>(&outcome)) return std::move(*answer);
    if (std::holds_alternative<SlotClosed>(outcome)) return fail("the connection to Grendak dropped");
    return fail("Grendak didn't answer");  // the slot stays: a late answer keeps the order
}

Result<json::Value> remote_call(app::EventSink& events, FleetShared& shared, const std::string& machine,
                                const std::string& command, const json::Value& args) {
    auto cert = current_session(events, shared);
    if (!cert) return fail(cert.error());
    std::string box_key;
    std::optional<wire::BoxSecret> secret;
    std::shared_ptr<OutgoingQueue> queue;
    {
        auto guard = lock_fleet(shared);
        if (!guard->identity) return fail("this machine is in no fleet");
        auto target = std::ranges::find(guard->machines, machine, &wire::MachineInfo::name);
        if (target == guard->machines.end()) return fail("no machine named " + machine + " in the fleet");
        box_key = target->box_key;
        auto decoded = identity_box_secret(*guard->identity);
        if (!decoded) return fail(decoded.error());
        secret = *decoded;
        if (!guard->outgoing) return fail("not connected to Grendak");
        queue = guard->outgoing;
    }
    const std::string id = wire::new_relay_id();
    auto sealed =
        wire::seal_peer_message(*secret, box_key, wire::PeerCall{*cert, command, wire::FreeValue{args}});
    if (!sealed) return fail(sealed.error());
    auto slot = std::make_shared<ReplySlot<Result<json::Value>>>();
    lock_fleet(shared)->pending_calls[id] = slot;
    if (!queue->send(wire::RelayFrame{id, "", machine, *sealed, std::nullopt})) {
        lock_fleet(shared)->pending_calls.erase(id);
        return fail("not connected to Grendak");
    }
    auto outcome = slot->wait_for(shared.timing.of(call_limit_seconds));
    auto* answer = std::get_if<Result<json::Value>>(&outcome);
    if (!answer) {
        lock_fleet(shared)->pending_calls.erase(id);
        return fail(machine + " didn't answer");
    }
    if (!*answer) return fail(answer->error());
    if (starts_a_job(command, **answer)) follow_job(events, shared, machine, (*answer)->text);
    return std::move(*answer);
}

}  // namespace morvik::fleet
