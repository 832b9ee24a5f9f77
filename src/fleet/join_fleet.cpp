// Joining: the join string checked, the join's own connection, the identity stored; leaving.
#include "fleet/join_fleet.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <system_error>

#include "core/app_identity.hpp"
#include "core/unicode_text.hpp"
#include "fleet/connection_task.hpp"
#include "fleet/read_next_frame.hpp"
#include "wire/fingerprints.hpp"
#include "wire/join_string.hpp"
#include "wire/server_message_text.hpp"

namespace morvik::fleet {
namespace {

namespace asio = boost::asio;

// Joins a fleet over a short connection of its own and leaves it by replacing the shared state.
// fleet_join moves the work to the fleet runtime, where join_on_fleet_runtime claims the joining
// mark, lets admit talk to the server without the lock, then saves the identity, publishes it in
// the state and starts the lasting connection, in that order. fleet_leave swaps in a fresh state
// under the lock and wakes the waiters of the old one afterwards.
constexpr std::uint64_t intro_limit_seconds = 30;

// Clears the join-in-progress mark whichever way the join ends.
struct JoiningMark {
    FleetShared& shared;
    // Locks the fleet itself, so no guard may still be held by the same thread when the mark is
    // destroyed.
    ~JoiningMark() { lock_fleet(shared)->joining = false; }
};

// Steps 2 to 12: the join's own connection, never kept.
asio::awaitable<Result<Identity>> admit(const FleetTiming& timing, const JoinArguments& arguments) {
    auto target = wire::parse_join_string(arguments.join_string);
    if (!target) co_return fail(target.error());
    // Opening the socket and each of the two reads get this limit separately, 30 times 1000 ms by
    // default, rather than sharing one budget.
    const auto limit = timing.of(intro_limit_seconds);
    auto opened = co_await open_fleet_socket(target->url, limit);
    if (!opened) {
        if (opened.error().timed_out) co_return fail("no answer from " + target->url);
        co_return fail("couldn't reach " + target->url + ": " + opened.error().cause);
    }
    FleetSocket& socket = **opened;
    auto first = co_await read_next_frame(socket, limit);
    if (!first) co_return fail(first.error());
    const auto* challenge = std::get_if<wire::ChallengeFrame>(&*first);
    if (!challenge) co_return fail("not a Grendak: no challenge");
    // The fingerprint covers both keys, so the match also vouches for server_sign, which is stored
    // and later used to check certificates, and not just for the key the request is sealed to.
    if (wire::server_fingerprint(challenge->server_box, challenge->server_sign) != target->fingerprint)
        co_return fail(
            "this is not the Grendak your join string names: its key doesn't match. Nothing was sent.");

    // Every attempt makes a new secret; it reaches the identity only after a welcome, and a failed
    // attempt discards it.
    const wire::BoxSecret secret = wire::generate_box_secret();
    // Name and code lose surrounding spaces, but the password goes out as given, since spaces may
    // belong to it.
    const wire::ToServer request =
        wire::JoinRequest{challenge->challenge, trim(arguments.name), arguments.password,
                          trim(arguments.code), std::string(app_version)};
    auto sealed = wire::seal_server_request(secret, challenge->server_box, request);
    if (!sealed) co_return fail(sealed.error());
    const wire::Frame hello = wire::ToServerFrame{wire::box_public_key(secret), *sealed};
    if (auto sent = co_await socket.send_text(wire::encode_frame(hello)); !sent)
        co_return fail("the connection dropped: " + sent.error());

    auto second = co_await read_next_frame(socket, limit);
    if (!second) co_return fail(second.error());
    const auto* answer_frame = std::get_if<wire::FromServerFrame>(&*second);
    if (!answer_frame) co_return fail("unexpected frame from Grendak");
    auto answer = wire::open_server_message(secret, challenge->server_box, answer_frame->sealed);
    if (!answer) co_return fail(answer.error());
    if (const auto* refused = std::get_if<wire::RefusedMessage>(&*answer)) co_return fail(refused->reason);
    const auto* welcome = std::get_if<wire::WelcomeMessage>(&*answer);
    if (!welcome) co_return fail(wire::unexpected_answer(*answer));

    co_await socket.close();
    // The machine name and join string come from the welcome, not from what was typed. The URL and
    // fingerprint come from the typed join string, the server keys from the checked challenge.
    co_return new_identity(welcome->join_string, target->url, target->fingerprint, challenge->server_box,
                           challenge->server_sign, welcome->machine, secret);
}

// Fleet and arguments are taken by value so that they live in the coroutine across its waits.
// events is only a reference and must outlive the join.
asio::awaitable<Result<FleetStatus>> join_on_fleet_runtime(app::EventSink& events, Fleet fleet,
                                                           JoinArguments arguments) {
    {
        auto guard = lock_fleet(fleet);
        if (guard->identity) co_return fail("this machine is in a fleet already: leave it first");
        // Two joins at once could leave fleet.json and the state with different identities.
        if (guard->joining) co_return fail("a join is in progress already");
        guard->joining = true;
    }
    // Built only after this join has set the flag. Built earlier, a refused second join would
    // clear the mark of the one still running.
    JoiningMark mark{*fleet.shared};
    auto identity = co_await admit(fleet.shared->timing, arguments);
    if (!identity) co_return fail(identity.error());
    // Saved before it enters the state: if saving fails, the running program does not act as
    // joined with an identity it could not store.
    if (auto saved = save_identity(*identity, fleet.identity_path); !saved) co_return fail(saved.error());
    // The temporary guard ends with this statement, which matters because emit_fleet_status below
    // locks the same mutex.
    lock_fleet(fleet)->identity = std::move(*identity);
    start_connection(events, fleet);
    emit_fleet_status(events, *fleet.shared);
    co_return fleet_status(fleet);
}

}  // namespace

asio::awaitable<Result<FleetStatus>> fleet_join(app::EventSink& events, Fleet fleet,
                                                JoinArguments arguments) {
    // Fetched before fleet is moved away. The reference stays valid because the coroutine's Fleet
    // shares ownership of the runtime.
    auto& io = fleet.shared->runtime.io();
    auto steps = join_on_fleet_runtime(events, std::move(fleet), std::move(arguments));
    co_return co_await asio::co_spawn(io, std::move(steps), asio::use_awaitable);
}

Result<FleetStatus> fleet_leave(const Fleet& fleet, app::EventSink& events) {
    std::vector<std::shared_ptr<ReplySlot<wire::FromServer>>> replies;
    std::vector<std::shared_ptr<ReplySlot<Result<json::Value>>>> calls;
    std::shared_ptr<OutgoingQueue> outgoing;
    {
        auto guard = lock_fleet(fleet);
        FleetState fresh = new_fleet_state();
        fresh.state = "off";
        // Counts on from the old number; starting again at 0 would repeat values already used for
        // earlier connections.
        fresh.generation = guard->generation + 1;
        // Kept so that the next status still counts as newer: after revision 7 the emit below
        // sends 8.
        fresh.revision = guard->revision;
        // A join may be running right now; losing its mark would let a second one start beside it.
        fresh.joining = guard->joining;
        fresh.local_statuses = std::move(guard->local_statuses);
        fresh.served_calls = guard->served_calls;  // a replay stays refused after leaving and joining again
        replies.assign(guard->pending_replies.begin(), guard->pending_replies.end());
        for (auto& [id, slot] : guard->pending_calls) calls.push_back(slot);
        outgoing = std::move(guard->outgoing);
        // Writes through the reference, so the shared state is replaced in place and its old
        // containers are gone. The slots and the queue were taken out first for that reason.
        guard.state = std::move(fresh);
    }
    // Waiting requests and calls fail at once instead of running into their time-outs.
    for (auto& slot : replies) slot->close();
    for (auto& slot : calls) slot->close();
    if (outgoing) outgoing->close();

    std::error_code error;
    std::filesystem::remove(fleet.identity_path, error);  // a missing file is no error
    if (error) return fail(error.message());
    emit_fleet_status(events, *fleet.shared);
    return fleet_status(fleet);
}

}  // namespace morvik::fleet
