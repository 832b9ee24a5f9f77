// The fleet client against the test fleet server: joining and leaving, the connection task's
// failures and back-off on a scaled clock, the limits of server requests and remote calls, and
// repository statuses between two machines.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <future>
#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "fleet/connection_task.hpp"
#include "fleet/fleet_state.hpp"
#include "fleet/join_fleet.hpp"
#include "fleet/remote_calls.hpp"
#include "fleet/repo_statuses.hpp"
#include "fleet/served_calls.hpp"
#include "recording_sink.hpp"
#include "support/fleet_server.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"
#include "wire/frame.hpp"
#include "wire/peer_message.hpp"
#include "wire/sealed.hpp"

using namespace morvik;
using namespace morvik::fleet;
using test::eventually;
using test::FleetServer;
using test::RecordingSink;
using test::TempDir;

namespace {

// A second of the protocol is 50 ms here: the 30 s limits are 1.5 s, the first retries 0.1 s.
constexpr FleetTiming scaled{std::chrono::milliseconds(50)};

// A machine of the test: its own data folder, fleet and event sink. The fleet's threads end with
// it, so none reads a clock, a folder or a server the test has let go; the sink lives to the end
// of the program, since the stopped tasks still refer to it.
struct Machine {
    TempDir dir;
    Fleet fleet = new_fleet(dir / "fleet.json", scaled);
    RecordingSink& events = *new RecordingSink;

    ~Machine() { fleet.shared->runtime.stop(); }

    Result<FleetStatus> join(const FleetServer& server, const std::string& name, const std::string& code,
                             std::string password = "fleet password", std::string join_string = "") {
        if (join_string.empty()) join_string = server.join_string();
        auto joining = fleet_join(events, fleet, {join_string, name, password, code});
        return boost::asio::co_spawn(fleet.shared->runtime.io(), std::move(joining), boost::asio::use_future)
            .get();
    }
    FleetStatus status() const { return fleet_status(fleet); }
    bool reaches(const std::string& state) const {
        return eventually([&] { return status().state == state; });
    }
    bool notes(const std::string& note) const {
        return eventually([&] { return status().note == note; });
    }
    // The retry_in values of the emitted statuses with this note, in order.
    std::vector<std::uint64_t> waits_with(const std::string& note) {
        std::vector<std::uint64_t> waits;
        for (const auto& [name, payload] : events.events()) {
            if (name != "fleet-status") continue;
            const auto* n = payload.find("note");
            const auto* r = payload.find("retry_in");
            if (n && n->text == note && r && !r->is_null()) waits.push_back(r->unsigned_number);
        }
        return waits;
    }
};

std::unique_ptr<Machine> joined_machine(const FleetServer& server, const std::string& name,
                                        const std::string& code) {
    auto machine = std::make_unique<Machine>();
    auto joined = machine->join(server, name, code);
    EXPECT_TRUE(joined.has_value()) << joined.error();
    EXPECT_TRUE(machine->reaches("online"));
    return machine;
}

std::size_t gone_count(const FleetServer& server, const std::string& machine) {
    std::size_t n = 0;
    for (const auto& line : server.events()) n += line == R"({"gone":")" + machine + R"("})";
    return n;
}

std::size_t relays_seen(const FleetServer& server) {
    std::size_t n = 0;
    for (const auto& line : server.events()) n += line.find("\"relay\"") != std::string::npos;
    return n;
}

}  // namespace

TEST(FleetState, StartsOffWithoutFleetJsonAndCountsRevisions) {
    Machine m;
    EXPECT_EQ(m.status(), (FleetStatus{.state = "off"}));
    resume_connection(m.events, m.fleet);
    EXPECT_EQ(lock_fleet(m.fleet)->generation, 0u);  // no task without an identity

    emit_fleet_status(m.events, *m.fleet.shared);
    EXPECT_EQ(m.status().revision, 1u);
    emit_fleet_status(m.events, *m.fleet.shared);
    EXPECT_EQ(m.events.events().back().second.find("revision")->unsigned_number, 2u);

    // A certificate that ends in the current second is no longer shown.
    lock_fleet(m.fleet)->cert = wire::GrendCert{"a", "s", unix_now(), ""};
    EXPECT_EQ(m.status().grend_until, std::nullopt);
    lock_fleet(m.fleet)->cert = wire::GrendCert{"a", "s", unix_now() + 100, ""};
    EXPECT_EQ(m.status().grend_until, unix_now() + 100);
}

TEST(FleetJoin, JoinsConnectsAndLeavesWithoutTouchingTheNewerState) {
    FleetServer server;
    Machine m;
    auto joined = m.join(server, "  alpha ", " 100001 ");
    ASSERT_TRUE(joined.has_value()) << joined.error();
    EXPECT_TRUE(joined->joined);
    EXPECT_EQ(joined->machine, "alpha");
    EXPECT_TRUE(load_identity(m.dir / "fleet.json").has_value());
    ASSERT_TRUE(m.reaches("online"));
    EXPECT_EQ(m.status().note, std::nullopt);
    EXPECT_EQ(m.join(server, "again", "100002").error(),
              "this machine is in a fleet already: leave it first");

    // A restart finds the identity and connects with a hello of its own.
    Machine restarted;
    std::filesystem::copy_file(m.dir / "fleet.json", restarted.dir / "fleet.json");
    restarted.fleet = new_fleet(restarted.dir / "fleet.json", scaled);
    EXPECT_EQ(restarted.status().state, "connecting");

    const auto before = m.status().revision;
    auto left = fleet_leave(m.fleet, m.events);
    ASSERT_TRUE(left.has_value());
    EXPECT_FALSE(left->joined);
    EXPECT_EQ(left->state, "off");
    EXPECT_EQ(left->revision, before + 1);
    EXPECT_FALSE(std::filesystem::exists(m.dir / "fleet.json"));
    // The retired task ends at its next event without writing into the new state.
    const auto emitted = m.events.count("fleet-status");
    server.send_message("alpha", R"({"type": "error", "message": "an event for the retired task"})");
    EXPECT_TRUE(eventually([&] { return gone_count(server, "alpha") > 0; }));
    EXPECT_EQ(m.status().state, "off");
    EXPECT_EQ(m.events.count("fleet-status"), emitted);
    EXPECT_TRUE(fleet_leave(m.fleet, m.events).has_value());  // leaving again, without fleet.json
}

TEST(FleetJoin, TwoJoinsAtOnceLeaveOneIdentityInFileAndState) {
    FleetServer server;
    Machine m;
    auto start = [&](const std::string& name, const std::string& code) {
        auto joining = fleet_join(m.events, m.fleet, {server.join_string(), name, server.password(), code});
        return boost::asio::co_spawn(m.fleet.shared->runtime.io(), std::move(joining),
                                     boost::asio::use_future);
    };
    auto first = start("alpha", "100001");
    auto second = start("beta", "100002");
    auto one = first.get();
    auto two = second.get();
    ASSERT_NE(one.has_value(), two.has_value());
    EXPECT_EQ((one ? two : one).error(), "a join is in progress already");
    EXPECT_EQ(load_identity(m.dir / "fleet.json"), lock_fleet(m.fleet)->identity);
    EXPECT_TRUE(m.reaches("online"));
}

TEST(FleetJoin, RefusesBadStringsOtherServersAndRefusalsChangingNothing) {
    FleetServer server;
    Machine m;
    const std::string other_keys =
        "zhq+ws://127.0.0.1:" + std::to_string(server.port()) + "#sha256:" + std::string(64, '0');
    const struct {
        std::string join_string, password, error;
    } cases[] = {
        {"http://x#sha256:00", "fleet password", "not a join string: it starts with zhq://"},
        {other_keys, "fleet password",
         "this is not the Grendak your join string names: its key doesn't match. Nothing was sent."},
        {"zhq+ws://127.0.0.1:1#sha256:" + std::string(64, '0'), "fleet password", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.join_string);
        auto joined = m.join(server, "alpha", "100001", c.password, c.join_string);
        ASSERT_FALSE(joined.has_value());
        if (c.error.empty())
            EXPECT_TRUE(joined.error().starts_with("couldn't reach ws://127.0.0.1:1: ")) << joined.error();
        else
            EXPECT_EQ(joined.error(), c.error);
    }
    EXPECT_TRUE(server.events().empty());  // the other server's keys: nothing was sent

    auto refused = m.join(server, "alpha", "100001", "wrong password");
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().empty());
    EXPECT_FALSE(std::filesystem::exists(m.dir / "fleet.json"));
    EXPECT_FALSE(m.status().joined);
}

TEST(ConnectionTask, RecordsEachFailureAndRetriesWithAGrowingDelay) {
    FleetServer server;
    auto m = joined_machine(server, "alpha", "100001");
    const struct {
        std::string faults, note;
    } cases[] = {
        {R"({"hello": {"silent": true}})", "Grendak didn't answer"},
        {R"({"hello": {"close": {"code": 4001, "reason": "go away"}}})",
         "Grendak closed the connection: go away"},
        {R"({"challenge": {"raw": "{\"type\":\"from_server\",\"sealed\":{\"nonce\":\"\",\"data\":\"\"}}"}})",
         "not a Grendak: no challenge"},
        {R"({"challenge": {"raw": "hello"}})", "not a frame: expected value at line 1 column 1"},
        {R"({"impostor": true})", "this server's key isn't the one this machine joined: not connecting"},
        {R"({"hello": {"raw": "{\"type\":\"undelivered\",\"id\":\"x\",\"reason\":\"y\"}"}})",
         "unexpected frame from Grendak"},
        {R"({"hello": {"send": {"type": "error", "message": "no"}}})",
         R"(unexpected answer: Error { message: "no" })"},
        {R"({"wrong_box_key": true})", "could not open: wrong key, or tampered with"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        server.set_faults(c.faults);
        server.close("alpha", 4000, "again");
        EXPECT_TRUE(m->notes(c.note)) << m->status().note.value_or("");
        EXPECT_EQ(m->status().state, "connecting");
        // After a welcomed connection drops the wait is 2 again, then it doubles.
        EXPECT_TRUE(eventually([&] { return m->waits_with(c.note).size() >= 3; }));
        const auto waits = m->waits_with(c.note);
        EXPECT_EQ(std::vector(waits.begin(), waits.begin() + 3), (std::vector<std::uint64_t>{4, 8, 16}));
        server.set_faults("{}");
        EXPECT_TRUE(m->reaches("online"));
        EXPECT_EQ(m->status().note, std::nullopt);
    }
    EXPECT_EQ(m->waits_with("the connection dropped").front(), 2u);

    server.set_faults(R"({"hello": {"send": {"type": "refused", "reason": "not today"}}})");
    server.close("alpha", 4000, "again");
    EXPECT_TRUE(m->reaches("refused"));
    EXPECT_EQ(m->status().note, "not today");
    EXPECT_EQ(m->status().retry_in, std::nullopt);
}

TEST(ConnectionTask, RecordsAServerOutOfReachOrSilentAtTheUpgrade) {
    FleetServer server;
    auto m = joined_machine(server, "alpha", "100001");
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor silent{io, {boost::asio::ip::address_v4::loopback(), 0}};  // never accepts
    const struct {
        std::string url, note;
    } cases[] = {
        {"ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()), "Grendak didn't answer"},
        {"ws://127.0.0.1:1", "couldn't reach Grendak: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        lock_fleet(m->fleet)->identity->url = c.url;  // the next attempt's copy takes it
        server.close("alpha", 4000, "again");
        EXPECT_TRUE(eventually([&] { return m->status().note.value_or("").starts_with(c.note); }))
            << m->status().note.value_or("");
        EXPECT_EQ(m->status().state, "connecting");
        EXPECT_TRUE(eventually([&] { return m->status().retry_in.has_value(); }));
    }
}

// The fleet's waits run on the program's clock: here a hand-moved one, so the machine's load
// cannot make the 30 s limit pass. A server that holds back its challenge but pings keeps the
// introduction alive, each ping restarting the limit; without pings the limit ends it.
TEST(ConnectionTask, PingsBeforeTheChallengeKeepTheIntroductionAlive) {
    ManualClock clock{std::chrono::system_clock::now()};
    ClockOverride on_hand{clock};
    FleetServer server;
    auto m = joined_machine(server, "alpha", "100001");
    const auto protocol_seconds = [](int n) { return scaled.of(n); };
    auto held = [&] {
        std::size_t n = 0;
        for (const auto& line : server.events()) n += line.find("\"held\"") != std::string::npos;
        return n;
    };
    auto reconnect_held = [&] {
        const auto before = held();
        server.close("alpha", 4000, "again");
        // The back-off waits on the same clock: move it until the new connection is held.
        const bool is_held = eventually([&] {
            clock.advance(protocol_seconds(1));
            return held() > before;
        });
        // The server holds it before the machine may have begun its read; a ping is answered from
        // inside that read, so from here its limit runs on the clock as it stands.
        if (is_held) server.ping_held();
        return is_held;
    };

    server.set_faults(R"({"challenge": {"hold": true}})");
    ASSERT_TRUE(reconnect_held());
    for (int round = 0; round < 4; ++round) {  // 80 s in all, never 30 s without a ping
        clock.advance(protocol_seconds(20));
        server.ping_held();
    }
    clock.advance(protocol_seconds(20));
    EXPECT_EQ(m->status().state, "connecting");
    EXPECT_NE(m->status().note, "Grendak didn't answer");
    server.set_faults("{}");
    server.release_held();
    EXPECT_TRUE(m->reaches("online"));

    server.set_faults(R"({"challenge": {"hold": true}})");
    ASSERT_TRUE(reconnect_held());
    clock.advance(protocol_seconds(31));
    EXPECT_TRUE(m->notes("Grendak didn't answer")) << m->status().note.value_or("");
    server.set_faults("{}");
    server.release_held();
}

TEST(ServerRequests, GiveUpAfterTheLimitOrAtOnceWhenTheConnectionDrops) {
    FleetServer server;
    auto m = joined_machine(server, "alpha", "100001");
    server.set_faults(R"({"get_fleet": {"silent": true}})");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(request_reply(*m->fleet.shared, wire::GetFleetRequest{}).error(), "Grendak didn't answer");
    EXPECT_GE(std::chrono::steady_clock::now() - started, scaled.of(30));

    auto waiting = std::async(std::launch::async,
                              [&] { return request_reply(*m->fleet.shared, wire::GetFleetRequest{}); });
    const auto asked = [&] {
        std::size_t n = 0;
        for (const auto& line : server.events()) n += line.find("\"get_fleet\"") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return asked() == 2; }));
    server.close("alpha", 4000, "again");
    EXPECT_EQ(waiting.get().error(), "the connection to Grendak dropped");
}

TEST(RemoteCalls, RenewAShortSessionFirstAndGiveUpAfterTheLimit) {
    FleetServer server;
    auto a = joined_machine(server, "alpha", "100001");
    auto b = joined_machine(server, "beta", "100002");
    ASSERT_TRUE(eventually([&] { return a->status().machines.size() == 2; }));
    FleetShared& shared = *a->fleet.shared;
    const auto args = json::Value::object();
    EXPECT_EQ(remote_call(a->events, shared, "beta", "fleet_repositories", args).error(),
              "take command first: remote work needs a Grend session");
    auto taken = request_reply(shared, wire::TakeCommandRequest{server.password(), "100003"});
    ASSERT_TRUE(taken.has_value()) << taken.error();
    ASSERT_TRUE(std::holds_alternative<wire::CommandMessage>(*taken));
    wire::GrendCert short_lived = std::get<wire::CommandMessage>(*taken).cert;
    short_lived.expires = unix_now() + 600;

    // At 600 s left the session is renewed before the call leaves; beta's answer never comes.
    lock_fleet(shared)->cert = short_lived;
    server.set_faults(R"({"relay": {"silent": true}})");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(remote_call(a->events, shared, "beta", "fleet_repositories", args).error(),
              "beta didn't answer");
    EXPECT_GE(std::chrono::steady_clock::now() - started, scaled.of(120));
    EXPECT_GT(lock_fleet(shared)->cert->expires, unix_now() + 600);

    // A renewal the server refuses ends the session here too.
    ASSERT_TRUE(request_reply(shared, wire::DropCommandRequest{}).has_value());
    lock_fleet(shared)->cert = short_lived;
    EXPECT_EQ(remote_call(a->events, shared, "beta", "fleet_repositories", args).error(),
              "the Grend session has ended: take command again");
    EXPECT_EQ(lock_fleet(shared)->cert, std::nullopt);
    EXPECT_EQ(remote_call(a->events, shared, "beta", "fleet_repositories", args).error(),
              "take command first: remote work needs a Grend session");
}

TEST(ConnectionTask, ARetiredConnectedTaskLeavesTheNewConnectionAlone) {
    FleetServer server;
    auto m = joined_machine(server, "alpha", "100001");
    const auto retired = lock_fleet(m->fleet)->outgoing;
    start_connection(m->events, m->fleet);  // the server closes the older connection for the newer
    ASSERT_TRUE(eventually([&] {
        auto guard = lock_fleet(m->fleet);
        return guard->state == "online" && guard->outgoing && guard->outgoing != retired;
    }));
    EXPECT_TRUE(eventually([&] { return gone_count(server, "alpha") > 0; }));  // the older one closed
    EXPECT_EQ(m->status().state, "online");
    EXPECT_EQ(m->status().note, std::nullopt);
    auto answer = request_reply(*m->fleet.shared, wire::GetFleetRequest{});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_TRUE(std::holds_alternative<wire::FleetMessage>(*answer));
}

TEST(ConnectionTask, StopsForGoodWhenRevoked) {
    FleetServer server;
    auto m = joined_machine(server, "alpha", "100001");
    server.revoke("alpha");
    EXPECT_TRUE(m->reaches("refused"));
    EXPECT_EQ(m->status().note, "this machine was revoked: join again to come back");
    EXPECT_EQ(m->status().retry_in, std::nullopt);
}

TEST(ConnectionTask, AMachineInNoFleetIsRefusedAtOnce) {
    Machine m;
    start_connection(m.events, m.fleet);
    EXPECT_TRUE(m.reaches("refused"));
    EXPECT_EQ(m.status().note, "this machine is in no fleet");
}

TEST(RepoStatuses, ReachTheOtherMachinesGridOnceAndMatchByTheirKey) {
    FleetServer server;
    auto a = joined_machine(server, "alpha", "100001");
    auto b = joined_machine(server, "beta", "100002");
    ASSERT_TRUE(eventually([&] { return a->status().machines.size() == 2; }));

    auto repo = test::TempRepo::with_commits(1);
    repo.git({"remote", "add", "origin", "https://me:secret@Example.com/team/app.git"});
    auto status = git::repo_status(repo.path().string());
    ASSERT_TRUE(status.has_value());
    const RepoLabels labels{"r1", "app", "Work"};
    const auto announced = a->events.count("fleet-statuses");  // presence notices emit it too
    publish_repo_status(a->fleet, a->events, labels, repo.path().string(), *status);
    ASSERT_TRUE(eventually([&] { return fleet_grid(b->fleet).find("reports")->items.size() == 1; }));
    const auto row = fleet_grid(b->fleet).find("reports")->items[0];
    EXPECT_EQ(row.find("machine")->text, "alpha");
    EXPECT_EQ(row.find("url")->text, "https://me@Example.com/team/app.git");  // no password leaves
    EXPECT_EQ(row.find("key")->text, "example.com/team/app");
    EXPECT_EQ(row.find("repo_id"), nullptr);
    EXPECT_EQ(a->events.count("fleet-statuses"), announced + 1);

    // The same status again sends and emits nothing: a changed one published after it is the
    // next status the server relays.
    const auto relays = relays_seen(server);
    publish_repo_status(a->fleet, a->events, labels, repo.path().string(), *status);
    EXPECT_EQ(a->events.count("fleet-statuses"), announced + 1);
    repo.write("later.txt", "a change the status counts\n");
    publish_repo_status(a->fleet, a->events, labels, repo.path().string(),
                        *git::repo_status(repo.path().string()));
    ASSERT_TRUE(eventually([&] { return relays_seen(server) > relays; }));
    EXPECT_EQ(relays_seen(server), relays + 1);

    // Beta's clone under the scp-like form of the address gets the same key.
    auto clone = test::TempRepo::with_commits(1);
    clone.git({"remote", "add", "origin", "me@example.com:team/app"});
    publish_repo_status(b->fleet, b->events, RepoLabels{"r9", "app", "Home"}, clone.path().string(),
                        *git::repo_status(clone.path().string()));
    const auto grid = fleet_grid(b->fleet);
    EXPECT_EQ(grid.find("here")->text, "beta");
    ASSERT_EQ(grid.find("reports")->items.size(), 2u);
    EXPECT_EQ(grid.find("reports")->items[0].find("key")->text, "example.com/team/app");
    EXPECT_EQ(grid.find("reports")->items[0].find("repo_id")->text, "r9");
}

TEST(RepoStatuses, AreKeptInNoFleetWithoutAnEvent) {
    Machine m;
    auto repo = test::TempRepo::with_commits(1);
    repo.git({"remote", "add", "origin", "git@host:x/y.git"});
    publish_repo_status(m.fleet, m.events, RepoLabels{"r1", "y", "Work"}, repo.path().string(),
                        *git::repo_status(repo.path().string()));
    publish_repo_status(m.fleet, m.events, std::nullopt, "/elsewhere", git::RepoStatus{});
    EXPECT_EQ(m.events.count("fleet-statuses"), 0u);
    const auto grid = fleet_grid(m.fleet);
    EXPECT_TRUE(grid.find("here")->is_null());
    ASSERT_EQ(grid.find("reports")->items.size(), 1u);
    EXPECT_EQ(grid.find("reports")->items[0].find("machine")->text, "");
    EXPECT_EQ(grid.find("reports")->items[0].find("key")->text, "host/x/y");
}

namespace {

// The relays the server passed from one machine to another, in order.
std::vector<wire::RelayFrame> relays_between(const FleetServer& server, const std::string& from,
                                             const std::string& to) {
    std::vector<wire::RelayFrame> found;
    for (const auto& line : server.events()) {
        auto event = nlohmann::json::parse(line);
        if (!event.contains("relay")) continue;
        auto frame = wire::decode_frame(event["relay"].dump());
        if (!frame) continue;
        const auto& relay = std::get<wire::RelayFrame>(*frame);
        if (relay.from == from && relay.to == to) found.push_back(relay);
    }
    return found;
}

// The hellos the server was sent, one for each connection a machine opened.
std::size_t hellos(const FleetServer& server) {
    std::size_t count = 0;
    for (const auto& line : server.events()) {
        auto event = nlohmann::json::parse(line);
        if (event.contains("request") && event["request"].value("type", "") == "hello") ++count;
    }
    return count;
}

// Alpha calling, beta serving with a runner that counts the calls it runs.
struct CallingPair {
    FleetServer server;
    std::unique_ptr<Machine> alpha = joined_machine(server, "alpha", "100001");
    std::unique_ptr<Machine> beta = std::make_unique<Machine>();
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    CallingPair() {
        beta->fleet.shared->run_remote_command = [runs = runs](const std::string&, const std::string&,
                                                               const json::Value&) -> Result<json::Value> {
            ++*runs;
            return json::Value::from_string("made");
        };
        EXPECT_TRUE(beta->join(server, "beta", "100002").has_value());
        EXPECT_TRUE(beta->reaches("online"));
        EXPECT_TRUE(eventually([&] { return alpha->status().machines.size() == 2; }));
        auto taken =
            request_reply(*alpha->fleet.shared, wire::TakeCommandRequest{server.password(), "100003"});
        EXPECT_TRUE(taken.has_value() && std::holds_alternative<wire::CommandMessage>(*taken));
        if (taken && std::holds_alternative<wire::CommandMessage>(*taken))
            lock_fleet(*alpha->fleet.shared)->cert = std::get<wire::CommandMessage>(*taken).cert;
    }
    wire::BoxSecret alpha_secret() const { return *identity_box_secret(*lock_fleet(alpha->fleet)->identity); }
    std::string beta_key() const {
        return wire::box_public_key(*identity_box_secret(*lock_fleet(beta->fleet)->identity));
    }
};

}  // namespace

// The fleet server closes beta's connection after a call and plays the sealed call again once beta
// is back: beta refuses it, as it would on the same connection.
TEST(ServedCalls, ACallReplayedOnALaterConnectionIsRefused) {
    CallingPair pair;
    auto answer = remote_call(pair.alpha->events, *pair.alpha->fleet.shared, "beta", "create_branch",
                              json::Value::object());
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*pair.runs, 1);
    auto calls = relays_between(pair.server, "alpha", "beta");
    ASSERT_EQ(calls.size(), 1u);
    const std::string replay = wire::encode_frame(calls.front());

    const auto hellos_before = hellos(pair.server);
    pair.server.close("beta", 4000, "gone for a moment");
    {
        // Beta may not have seen the close yet: its new connection is the next hello.
        ASSERT_TRUE(eventually([&] { return hellos(pair.server) > hellos_before; }));
        ASSERT_TRUE(eventually([&] {
            auto guard = lock_fleet(pair.beta->fleet);
            return guard->state == "online" && guard->outgoing;
        }));
        const auto answered = relays_between(pair.server, "beta", "alpha").size();
        pair.server.send_text("beta", replay);
        ASSERT_TRUE(
            eventually([&] { return relays_between(pair.server, "beta", "alpha").size() > answered; }));
        const auto refusal = relays_between(pair.server, "beta", "alpha").back();
        auto opened = wire::open_peer_message(pair.alpha_secret(), pair.beta_key(), refusal.sealed);
        ASSERT_TRUE(opened.has_value()) << opened.error();
        const auto& reply = std::get<wire::PeerReply>(*opened);
        ASSERT_FALSE(reply.result.has_value());
        EXPECT_EQ(reply.result.error(), "this call was served already");
        EXPECT_EQ(*pair.runs, 1);
    }
    EXPECT_TRUE(std::filesystem::exists(pair.beta->dir / "served_calls.journal"));
}

// A message nested deeper than the reader takes is answered with the reader's fault at once, not
// left for the caller to wait out.
TEST(ServedCalls, AMessageTooDeepToReadIsAnsweredWithTheReadersFault) {
    CallingPair pair;
    const std::string deep = R"({"call":{"command":"create_branch","args":)" + std::string(1000, '[') +
                             std::string(1000, ']') + "}}";
    auto sealed = wire::seal_for(pair.alpha_secret(), pair.beta_key(), deep);
    ASSERT_TRUE(sealed.has_value()) << sealed.error();
    const std::string id = wire::new_relay_id();
    ASSERT_TRUE(lock_fleet(pair.alpha->fleet)
                    ->outgoing->send(wire::RelayFrame{id, "", "beta", *sealed, std::nullopt}));
    std::optional<wire::RelayFrame> answer;
    ASSERT_TRUE(eventually([&] {
        for (const auto& relay : relays_between(pair.server, "beta", "alpha"))
            if (relay.id == id) answer = relay;
        return answer.has_value();
    }));
    auto opened = wire::open_peer_message(pair.alpha_secret(), pair.beta_key(), answer->sealed);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    const auto& reply = std::get<wire::PeerReply>(*opened);
    ASSERT_FALSE(reply.result.has_value());
    EXPECT_TRUE(reply.result.error().starts_with("recursion limit exceeded")) << reply.result.error();
    EXPECT_EQ(*pair.runs, 0);
}
