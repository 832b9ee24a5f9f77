// The connection task's loop: connect, introduce, serve, and retry with growing waits.
#include "fleet/connection_task.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/app_identity.hpp"
#include "fleet/clock_alarm.hpp"
#include "fleet/incoming_frames.hpp"
#include "fleet/read_next_frame.hpp"
#include "fleet/repo_statuses.hpp"
#include "wire/server_message_text.hpp"

namespace morvik::fleet {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// Seconds, before timing.of turns them into a duration. Doubling gives 2, 4, 8 up to 256; the next
// step would be 512 and is cut to 300.
constexpr std::uint64_t first_delay = 2;
constexpr std::uint64_t longest_delay = 300;
constexpr std::uint64_t intro_limit_seconds = 30;

// The lock is released before the caller sees the answer, so this only tells a loop when to leave.
// Writes that depend on the generation go through change_if_current.
bool is_current(FleetShared& shared, std::uint64_t generation) {
    return lock_fleet(shared)->generation == generation;
}

// Writes the state only while the generation is still this task's, in the same lock section.
template <class Change>
bool change_if_current(FleetShared& shared, std::uint64_t generation, Change change) {
    auto guard = lock_fleet(shared);
    if (guard->generation != generation) return false;
    change(guard.state);
    return true;
}

// Kept apart from ConnectionEnd so that run_attempt can tell a retired task, which still has to
// send a close message, from a connection that ended.
struct Superseded {};
using LoopEnd = std::variant<ConnectionEnd, Superseded>;

asio::awaitable<LoopEnd> read_loop(app::EventSink& events, std::shared_ptr<FleetShared> shared,
                                   std::uint64_t generation, FleetSocket& socket,
                                   std::shared_ptr<OutgoingQueue> queue) {
    for (;;) {
        // No limit here: once welcomed, a silent server does not end the connection.
        SocketMessage message = co_await socket.read(std::nullopt);
        const auto* text = std::get_if<SocketText>(&message);
        // A close message, the end of the stream and a read error all count as Dropped, which
        // brings the next retry back to the shortest delay.
        if (!text) co_return ConnectionEnd{Dropped{}};
        auto frame = wire::decode_frame(text->text);
        if (!frame) continue;  // text that is not a frame is dropped
        if (auto end = handle_incoming_frame(events, *shared, queue, *frame)) co_return *end;
        // Looked at only after a frame was handled, so a task retired while its read waits learns
        // of it here with the next frame.
        if (!is_current(*shared, generation)) co_return Superseded{};
    }
}

asio::awaitable<LoopEnd> write_loop(std::shared_ptr<FleetShared> shared, std::uint64_t generation,
                                    FleetSocket& socket, std::shared_ptr<OutgoingQueue> queue) {
    for (;;) {
        // An empty result means that the queue yields no more frames, and ends the connection just
        // as a failed write does.
        auto frame = co_await queue->next();
        if (!frame) co_return ConnectionEnd{Dropped{}};
        if (auto sent = co_await socket.send_text(wire::encode_frame(*frame)); !sent)
            co_return ConnectionEnd{Dropped{}};
        if (!is_current(*shared, generation)) co_return Superseded{};
    }
}

// The introduction: challenge, keys, hello, welcome. The welcome's queue is the result.
asio::awaitable<std::variant<ConnectionEnd, std::shared_ptr<OutgoingQueue>>> introduce(
    app::EventSink& events, std::shared_ptr<FleetShared> shared, std::uint64_t generation,
    FleetSocket& socket, const Identity& identity, const wire::BoxSecret& secret) {
    // The limit holds for each of the two reads by itself, not for the introduction as a whole.
    const auto limit = shared->timing.of(intro_limit_seconds);
    auto first = co_await read_next_frame(socket, limit);
    if (!first) co_return ConnectionEnd{Failed{first.error()}};
    const auto* challenge = std::get_if<wire::ChallengeFrame>(&*first);
    if (!challenge) co_return ConnectionEnd{Failed{"not a Grendak: no challenge"}};
    // Both keys must equal the ones stored in the identity. This comes before the hello is built,
    // so a server with other keys is never sent one.
    if (challenge->server_box != identity.server_box || challenge->server_sign != identity.server_sign)
        co_return ConnectionEnd{
            Failed{"this server's key isn't the one this machine joined: not connecting"}};

    const wire::ToServer hello =
        wire::HelloRequest{challenge->challenge, identity.machine, std::string(app_version)};
    // The hello repeats the server's challenge and is sealed for the server's box key. The frame
    // carries this machine's public box key next to it, in the open.
    auto sealed = wire::seal_server_request(secret, identity.server_box, hello);
    if (!sealed) co_return ConnectionEnd{Failed{sealed.error()}};
    const wire::Frame frame = wire::ToServerFrame{wire::box_public_key(secret), *sealed};
    if (auto sent = co_await socket.send_text(wire::encode_frame(frame)); !sent)
        co_return ConnectionEnd{Failed{"the connection dropped: " + sent.error()}};

    auto second = co_await read_next_frame(socket, limit);
    if (!second) co_return ConnectionEnd{Failed{second.error()}};
    const auto* answer_frame = std::get_if<wire::FromServerFrame>(&*second);
    if (!answer_frame) co_return ConnectionEnd{Failed{"unexpected frame from Grendak"}};
    auto answer = wire::open_server_message(secret, identity.server_box, answer_frame->sealed);
    if (!answer) co_return ConnectionEnd{Failed{answer.error()}};
    // A refusal is Stopped, which ends the task for good; the other failures of the introduction
    // are Failed and are tried again.
    if (const auto* refused = std::get_if<wire::RefusedMessage>(&*answer))
        co_return ConnectionEnd{Stopped{refused->reason}};
    const auto* welcome = std::get_if<wire::WelcomeMessage>(&*answer);
    if (!welcome) co_return ConnectionEnd{Failed{wire::unexpected_answer(*answer)}};

    auto executor = co_await asio::this_coro::executor;
    // The cast holds only while the coroutine runs on an io_context's executor, as it does when
    // start_connection spawns it on the runtime's io().
    auto& io = static_cast<asio::io_context&>(asio::query(executor, asio::execution::context));
    auto queue = std::make_shared<OutgoingQueue>(io);
    // A task superseded during its introduction applies no welcome: the newer state is not its own.
    const bool applied = change_if_current(*shared, generation, [&](FleetState& state) {
        state.machines = welcome->fleet;
        state.state = "online";
        state.note.reset();
        state.retry_in.reset();
        if (state.identity) state.identity->join_string = welcome->join_string;
        // A queue left in the state is closed before it is replaced, so that a write loop still
        // waiting on it is not left behind.
        if (state.outgoing) state.outgoing->close();
        state.outgoing = queue;
    });
    // Dropped does not lead to a retry here: the generation has changed, so the task's next
    // change_if_current fails and the task returns.
    if (!applied) co_return ConnectionEnd{Dropped{}};
    emit_fleet_status(events, *shared);
    // Comes after the change above, so the new queue is already in the state when the statuses are
    // sent.
    send_statuses(*shared, std::nullopt, std::nullopt);
    co_return queue;
}

asio::awaitable<ConnectionEnd> run_attempt(app::EventSink& events, std::shared_ptr<FleetShared> shared,
                                           std::uint64_t generation) {
    // The lock lasts for this statement only. The attempt works on its own copy, because the lock
    // must not be held across the waits that follow.
    std::optional<Identity> identity = lock_fleet(*shared)->identity;
    // Without an identity or a usable secret another try would end the same way, so both are
    // Stopped rather than Failed.
    if (!identity) co_return Stopped{"this machine is in no fleet"};
    auto secret = identity_box_secret(*identity);
    if (!secret) co_return Stopped{secret.error()};

    auto opened = co_await open_fleet_socket(identity->url, shared->timing.of(intro_limit_seconds));
    if (!opened) {
        if (opened.error().timed_out) co_return Failed{"Grendak didn't answer"};
        co_return Failed{"couldn't reach Grendak: " + opened.error().cause};
    }
    FleetSocket& socket = **opened;
    auto introduced = co_await introduce(events, shared, generation, socket, *identity, *secret);
    if (auto* end = std::get_if<ConnectionEnd>(&introduced)) co_return *end;
    auto queue = std::get<std::shared_ptr<OutgoingQueue>>(introduced);

    // The first loop to finish cancels the other, and the wait ends only when both are done.
    // Neither loop can therefore use the socket reference after this attempt has returned.
    auto ended = co_await (read_loop(events, shared, generation, socket, queue) ||
                           write_loop(shared, generation, socket, queue));
    // The result says which loop finished first. Both carry a LoopEnd, so the two alternatives are
    // folded into one.
    LoopEnd end = std::visit([](auto&& either) -> LoopEnd { return LoopEnd{either}; }, ended);
    if (std::holds_alternative<Superseded>(end)) {
        co_await socket.close();
        // The value never reaches the state, since a superseded task fails the generation check
        // before clean_up.
        co_return Dropped{};
    }
    co_return std::get<ConnectionEnd>(end);
}

// Step 6: every waiter learns at once that its answer will not come; no machine stays online.
void clean_up(FleetState& state, const ConnectionEnd& end, std::uint64_t delay) {
    // Runs inside the caller's lock section, so others see the queue, the waiters and the machines
    // change together.
    if (state.outgoing) state.outgoing->close();
    state.outgoing.reset();
    for (auto& slot : state.pending_replies) slot->close();
    state.pending_replies.clear();
    for (auto& [id, slot] : state.pending_calls) slot->complete(fail("the connection to Grendak dropped"));
    state.pending_calls.clear();
    for (auto& machine : state.machines) machine.online = false;
    if (std::holds_alternative<Dropped>(end)) state.note = "the connection dropped";
    if (const auto* failed = std::get_if<Failed>(&end)) state.note = failed->note;
    // Returns early so that a refused state shows no retry time; the lines below are for ends that
    // are tried again.
    if (const auto* stopped = std::get_if<Stopped>(&end)) {
        state.state = "refused";
        state.note = stopped->note;
        state.retry_in.reset();
        return;
    }
    state.state = "connecting";
    // The plain number of seconds, while the wait itself goes through timing.of.
    state.retry_in = delay;
}

}  // namespace

// The sink is held by reference through every wait, so it must outlive the task. The shared state
// is kept alive by the task's own pointer.
asio::awaitable<void> fleet_connection_task(app::EventSink& events, std::shared_ptr<FleetShared> shared,
                                            std::uint64_t generation) {
    std::uint64_t delay = first_delay;
    for (;;) {
        const bool starting = change_if_current(*shared, generation, [](FleetState& state) {
            state.state = "connecting";
            state.retry_in.reset();
        });
        if (!starting) co_return;
        emit_fleet_status(events, *shared);

        const ConnectionEnd end = co_await run_attempt(events, shared, generation);
        // Reset before clean_up, so the delay shown is the one waited. After failures with waits
        // of 2, 4 and 8 s, a drop waits 2 s and a failure right after it 4 s.
        if (std::holds_alternative<Dropped>(end)) delay = first_delay;
        // A newer generation owns the state by now, so a retired task leaves without closing the
        // queue or the pending calls in it.
        if (!change_if_current(*shared, generation, [&](FleetState& state) { clean_up(state, end, delay); }))
            co_return;
        emit_fleet_status(events, *shared);
        if (std::holds_alternative<Stopped>(end)) co_return;

        // Nothing cuts this wait short when the task is retired; it wakes at its time and leaves
        // at the check at the top of the loop.
        co_await wait_until(clock_now() + shared->timing.of(delay));
        delay = std::min(delay * 2, longest_delay);
    }
}

void start_connection(app::EventSink& events, const Fleet& fleet) {
    std::uint64_t generation = 0;
    {
        auto guard = lock_fleet(fleet);
        // Raising the number under the lock retires the older task at once for all guarded writes.
        // The new task gets its number by value, and the lock is released before it is spawned.
        generation = ++guard->generation;
    }
    asio::co_spawn(fleet.shared->runtime.io(), fleet_connection_task(events, fleet.shared, generation),
                   asio::detached);
}

void resume_connection(app::EventSink& events, const Fleet& fleet) {
    // The lock is released at the end of this statement, before start_connection takes it again.
    const bool joined = lock_fleet(fleet)->identity.has_value();
    if (joined) start_connection(events, fleet);
}

}  // namespace morvik::fleet
