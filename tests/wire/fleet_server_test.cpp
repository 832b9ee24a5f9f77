// The loopback fleet server of the tests, driven with this library's own frames, messages and
// certificate check.
#include "support/fleet_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "core/json_reader.hpp"
#include "support/fleet_test_machine.hpp"
#include "wire/fingerprints.hpp"
#include "wire/frame.hpp"
#include "wire/join_string.hpp"
#include "wire/peer_message.hpp"
#include "wire/server_message_text.hpp"
#include "wire/server_messages.hpp"

using namespace morvik;
using namespace morvik::wire;
using morvik::test::FleetServer;
using morvik::test::FleetServerOptions;
using Machine = morvik::test::FleetTestMachine;
using namespace std::chrono_literals;

namespace {

// The present time in whole seconds since 1970, handed to the certificate check.
std::int64_t unix_now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

TEST(FleetServer, AdmitsAMachineAndGrantsACertificateTheCheckAccepts) {
    FleetServer server;
    // Reads the server's join string with the library's own parser, so both sides must agree on
    // its form.
    auto target = parse_join_string(server.join_string());
    ASSERT_TRUE(target.has_value()) << target.error();
    EXPECT_EQ(target->url, server.url());

    Machine laptop;
    ASSERT_TRUE(laptop.connect(server));
    // The join string promises a fingerprint, and the challenge brings the actual keys. Hashing
    // those keys and comparing is how a machine tells that it reached the server it was invited
    // to.
    EXPECT_EQ(server_fingerprint(laptop.challenge.server_box, laptop.challenge.server_sign),
              target->fingerprint);
    // The request carries this connection's challenge back, along with the password and a one-time
    // code.
    auto welcome = laptop.request(
        JoinRequest{laptop.challenge.challenge, "laptop", "fleet password", "100001", "0.2.0"});
    ASSERT_TRUE(welcome.has_value()) << welcome.error();
    const auto& admitted = std::get<WelcomeMessage>(*welcome);
    EXPECT_EQ(admitted.machine, "laptop");
    EXPECT_EQ(admitted.join_string, server.join_string());
    // The new machine is itself in the list it receives, under the public key of its own secret.
    ASSERT_EQ(admitted.fleet.size(), 1u);
    EXPECT_EQ(admitted.fleet[0].box_key, box_public_key(laptop.secret));
    EXPECT_EQ(admitted.fleet[0].version, "0.2.0");

    // The one-time code is spent; a wrong one is refused.
    EXPECT_EQ(laptop.request(TakeCommandRequest{"fleet password", "100001"}),
              FromServer(RefusedMessage{"wrong password or code"}));
    // The refusal above left the connection open, and the next code, 100002, is accepted on it.
    auto command = laptop.request(TakeCommandRequest{"fleet password", "100002"});
    ASSERT_TRUE(command.has_value()) << command.error();
    // std::get throws if the answer is of another kind, which fails the test. The certificate is
    // copied for the comparison with the renewed one.
    const GrendCert cert = std::get<CommandMessage>(*command).cert;
    EXPECT_TRUE(check_grend_cert(cert, laptop.challenge.server_sign, "laptop", unix_now()).has_value());
    // The same certificate and key fail under another name: a certificate is good for one machine
    // only.
    EXPECT_EQ(check_grend_cert(cert, laptop.challenge.server_sign, "desk", unix_now()).error(),
              "the Grend session belongs to another machine");
    auto renewed = laptop.request(RenewRequest{});
    ASSERT_TRUE(renewed.has_value());
    // Renewing continues the session under the same id instead of opening a new one.
    EXPECT_EQ(std::get<CommandMessage>(*renewed).cert.session, cert.session);
    EXPECT_TRUE(laptop.request(DropCommandRequest{}).has_value());
    // After the drop there is no session left to renew, so the same request that worked above is
    // refused.
    EXPECT_EQ(laptop.request(RenewRequest{}), FromServer(RefusedMessage{"no grend session"}));

    // The server saw the requests, never the password or code.
    const auto events = server.events();
    // Stops here when the list is empty, since events[0] would then be read out of range.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].find("fleet password"), std::string::npos);
    // Shows that the first event really is the join; without this, the missing password above
    // could just mean that some other event came first.
    EXPECT_NE(events[0].find(R"("request":{"type":"join",)"), std::string::npos) << events[0];
}

TEST(FleetServer, SignsWithAnotherKeyWhenToldAndTheCheckRefusesIt) {
    FleetServer server;
    // The fault touches only the signing of certificates, so the join below still succeeds.
    server.set_faults(R"({"wrong_sign_key": true})");
    Machine laptop;
    ASSERT_TRUE(laptop.join(server, "laptop", "100001").has_value());
    auto command = laptop.request(TakeCommandRequest{"fleet password", "100002"});
    ASSERT_TRUE(command.has_value()) << command.error();
    // Checked against the key announced in the challenge, which is not the one that signed, so the
    // certificate is refused although its machine name is right.
    EXPECT_EQ(check_grend_cert(std::get<CommandMessage>(*command).cert, laptop.challenge.server_sign,
                               "laptop", unix_now())
                  .error(),
              "not a Grend session the server issued");
}

TEST(FleetServer, SpeaksTlsWithTheTestAuthorityAndGreetsAMachineAgain) {
    FleetServer server(FleetServerOptions{.tls = true});
    ASSERT_TRUE(server.join_string().starts_with("zhq://"));
    EXPECT_EQ(parse_join_string(server.join_string())->url, server.url());
    Machine laptop;
    ASSERT_TRUE(laptop.join(server, "laptop", "100001").has_value());

    Machine again;
    // A machine is known by its secret: a second connection with laptop's secret is greeted with a
    // hello alone, without password or code.
    again.secret = laptop.secret;
    auto welcome = again.hello(server, "laptop");
    ASSERT_TRUE(welcome.has_value()) << welcome.error();
    EXPECT_TRUE(std::holds_alternative<WelcomeMessage>(*welcome));
    // A hello from a machine it does not know, or with another connection's challenge, is refused.
    Machine stranger;
    // Giving the name laptop is not enough, because this machine does not hold laptop's secret.
    EXPECT_EQ(stranger.hello(server, "laptop"),
              FromServer(RefusedMessage{"this machine is not in the fleet"}));
    Machine late;
    late.secret = laptop.secret;
    ASSERT_TRUE(late.connect(server));
    // The secret is right and the challenge is a real one, but it was issued to the connection of
    // again. Each connection accepts only its own, so an answer cannot be carried from one to
    // another.
    EXPECT_EQ(late.request(HelloRequest{again.challenge.challenge, "laptop", "0.2.0"}),
              FromServer(RefusedMessage{"the challenge does not match this connection"}));
}

TEST(FleetServer, RelaysBetweenMachinesWithPresenceAndUndelivered) {
    FleetServer server;
    Machine laptop, desk;
    ASSERT_TRUE(laptop.join(server, "laptop", "100001").has_value());
    // Code 100001 was spent by laptop, so desk joins with the next one.
    auto joined = desk.join(server, "desk", "100002");
    ASSERT_TRUE(joined.has_value());
    // The notice that desk joined is already on its way to laptop and has to be read first, or the
    // later next_frame calls would meet it in place of the relayed answer.
    auto presence = laptop.next_message();
    ASSERT_TRUE(presence.has_value()) << presence.error();
    EXPECT_EQ(std::get<PresenceMessage>(*presence).machine.name, "desk");
    // Laptop learns desk's public key from the notice, and needs it to seal messages that desk can
    // open.
    const std::string desk_key = std::get<PresenceMessage>(*presence).machine.box_key;

    const Peer event = PeerEvent{"status", FreeValue{*json::parse_json(R"({"url":"git@h:r.git"})")}};
    laptop.relay("AAAAAAAAAAAAAAAA", "desk", desk_key, event, "0123abcd");
    auto relayed = std::get<RelayFrame>(desk.next_frame());
    EXPECT_EQ(relayed.id, "AAAAAAAAAAAAAAAA");
    // The relay call names no sender, yet the frame arrives with laptop in it, which tells desk
    // where to send its reply.
    EXPECT_EQ(relayed.from, "laptop");
    EXPECT_EQ(relayed.to, "desk");
    EXPECT_EQ(relayed.keep, "0123abcd");
    // Opening takes desk's secret and laptop's public key; the result must equal the event before
    // sealing.
    EXPECT_EQ(open_peer_message(desk.secret, laptop.box_key(), relayed.sealed), event);
    // The answer goes back under the same id, without a keep.
    desk.relay(relayed.id, relayed.from, laptop.box_key(),
               PeerReply{FreeValue{json::Value::from_bool(true)}});
    auto answer = std::get<RelayFrame>(laptop.next_frame());
    EXPECT_EQ(answer.id, relayed.id);
    EXPECT_EQ(answer.keep, std::nullopt);

    // No machine is called pi. Desk's key serves only to seal a well-formed message, as the server
    // refuses by name.
    laptop.relay("BBBBBBBBBBBBBBBB", "pi", desk_key, event);
    EXPECT_EQ(laptop.next_frame(), Frame(UndeliveredFrame{"BBBBBBBBBBBBBBBB", "no machine named pi"}));

    // Revoking is told to both sides: desk gets the revocation itself, laptop a presence notice
    // with the revoked mark.
    server.revoke("desk");
    EXPECT_EQ(desk.next_message(), FromServer(RevokedMessage{}));
    auto gone = laptop.next_message();
    ASSERT_TRUE(gone.has_value());
    EXPECT_TRUE(std::get<PresenceMessage>(*gone).machine.revoked);
}

TEST(FleetServer, PlaysTheScriptedFaults) {
    FleetServer server;
    Machine laptop;
    ASSERT_TRUE(laptop.join(server, "laptop", "100001").has_value());
    // Each case sets its faults, then opens a new connection of the joined machine.
    const auto hello_again = [&](const std::string& faults) {
        server.set_faults(faults);
        Machine again;
        again.secret = laptop.secret;
        return again;
    };

    {  // Silence before the challenge.
        Machine again = hello_again(R"({"challenge": {"silent": true}})");
        // The short wait bounds the case, as connect can only give up when no challenge comes.
        EXPECT_FALSE(again.connect(server, 500ms));
    }
    {  // A close with code and reason in place of the answer.
        Machine again = hello_again(R"({"hello": {"close": {"code": 4001, "reason": "go away"}}})");
        ASSERT_TRUE(again.connect(server));
        // Sends without waiting for a decoded answer, so that the raw receive below can show the
        // close code and reason.
        again.send_request(HelloRequest{again.challenge.challenge, "laptop", "0.2.0"});
        auto got = again.client->receive(5s);
        ASSERT_TRUE(got.closed);
        EXPECT_EQ(got.close_code, 4001);
        EXPECT_EQ(got.close_reason, "go away");
    }
    {  // An answer of another kind.
        Machine again = hello_again(R"({"hello": {"send": {"type": "fleet", "machines": []}}})");
        ASSERT_TRUE(again.connect(server));
        // The scripted message is valid and properly sealed, so request succeeds; telling that it
        // is the wrong kind is left to the caller, for whom unexpected_answer words the error.
        auto answer = again.request(HelloRequest{again.challenge.challenge, "laptop", "0.2.0"});
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(unexpected_answer(*answer), "unexpected answer: Fleet { machines: [] }");
    }
    {  // A late answer, once only.
        Machine again = hello_again(R"({"hello": {"delay": 1.0, "times": 1}})");
        ASSERT_TRUE(again.connect(server));
        again.send_request(HelloRequest{again.challenge.challenge, "laptop", "0.2.0"});
        // The answer is held for 1 second and this wait ends after 300 ms. The read stays under
        // way, and next_message then gets the same answer.
        EXPECT_TRUE(again.client->receive(300ms).timed_out());
        auto late = again.next_message();
        ASSERT_TRUE(late.has_value()) << late.error();
        EXPECT_TRUE(std::holds_alternative<WelcomeMessage>(*late));
    }
    {  // Wrong keys: an impostor's challenge, answers sealed with another key.
        Machine again = hello_again(R"({"impostor": true})");
        // Connecting succeeds even with the impostor's keys; only the comparison of fingerprints
        // gives it away.
        ASSERT_TRUE(again.connect(server));
        EXPECT_NE(server_fingerprint(again.challenge.server_box, again.challenge.server_sign),
                  server.fingerprint());
        Machine other = hello_again(R"({"wrong_box_key": true})");
        ASSERT_TRUE(other.connect(server));
        // This challenge is the genuine one, but the answer was sealed with another key. The
        // failure is therefore an error from opening it, not a refusal sent by the server.
        EXPECT_EQ(other.request(HelloRequest{other.challenge.challenge, "laptop", "0.2.0"}).error(),
                  "could not open: wrong key, or tampered with");
    }
}
