/*
 * Checks the messages between a machine and the server: requests are written and sealed, answers
 * are opened and read. Requests are compared with their exact JSON, and answers are given as JSON
 * text, sealed from a fresh server key to a fresh machine key and then opened, so the reader is
 * tested behind the real box. Refused answers must name their fault word for word. The last test
 * covers the text shown when an answer is well formed but not the one waited for.
 */
#include "wire/server_messages.hpp"

#include <gtest/gtest.h>

#include "wire/box_keys.hpp"
#include "wire/peer_message.hpp"
#include "wire/server_message_text.hpp"

using namespace morvik;
using namespace morvik::wire;

namespace {

// Seals any text as the server and opens it as the machine, so malformed answers can be tried too.
// Only the opening's result is returned; the sealing is expected to succeed.
Result<FromServer> read_from_server(std::string_view text) {
    BoxSecret server = generate_box_secret(), machine = generate_box_secret();
    auto sealed = seal_for(server, box_public_key(machine), text);
    return open_server_message(machine, box_public_key(server), *sealed);
}

}  // namespace

TEST(WriteServerRequest, WritesEachKindInItsFieldOrder) {
    // A revoke without a machine writes "machine":null and does not leave the field out. The quote
    // in the first password shows that strings are escaped.
    const struct {
        ToServer request;
        std::string json;
    } cases[] = {
        {JoinRequest{"c", "laptop", "pw\"", "123456", "0.2.0"},
         R"({"type":"join","challenge":"c","name":"laptop","password":"pw\"","code":"123456","version":"0.2.0"})"},
        {HelloRequest{"c", "laptop", "0.2.0"},
         R"({"type":"hello","challenge":"c","name":"laptop","version":"0.2.0"})"},
        {GetFleetRequest{}, R"({"type":"get_fleet"})"},
        {TakeCommandRequest{"pw", "1"}, R"({"type":"take_command","password":"pw","code":"1"})"},
        {RenewRequest{}, R"({"type":"renew"})"},
        {DropCommandRequest{}, R"({"type":"drop_command"})"},
        {RevokeRequest{}, R"({"type":"revoke","machine":null})"},
        {RevokeRequest{"desk"}, R"({"type":"revoke","machine":"desk"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_server_request(c.request), c.json);
}

TEST(SealServerRequest, SealsTheCompactRequestForTheServer) {
    BoxSecret server = generate_box_secret(), machine = generate_box_secret();
    auto sealed = seal_server_request(machine, box_public_key(server), RenewRequest{});
    ASSERT_TRUE(sealed.has_value());
    // Opened with the plain box function, so the exact bytes are compared.
    auto opened = open_sealed(server, box_public_key(machine), *sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(std::string(opened->begin(), opened->end()), R"({"type":"renew"})");
}

TEST(OpenServerMessage, ReadsEveryKind) {
    const MachineInfo desk{"desk", "key", true, 17, "0.2.0", false};
    // Both optional fields are empty. Two rows below must read as this value: one leaves out
    // last_seen, version and revoked, the other sends the first two as null.
    const MachineInfo bare{"pi", "k2", false, std::nullopt, std::nullopt, false};
    const std::string desk_json =
        R"({"name":"desk","box_key":"key","online":true,"last_seen":17,"version":"0.2.0","revoked":false})";
    // Unknown fields such as extra and why are skipped, and type need not come first. A missing
    // revoked reads as false.
    const struct {
        std::string json;
        FromServer message;
    } cases[] = {
        {R"({"type":"welcome","machine":"a","join_string":"j","fleet":[)" + desk_json + "]}",
         WelcomeMessage{"a", "j", {desk}}},
        {R"({"reason":"no","type":"refused"})", RefusedMessage{"no"}},
        {R"({"type":"fleet","machines":[{"name":"pi","box_key":"k2","online":false,"extra":1}]})",
         FleetMessage{{bare}}},
        {R"({"type":"command","cert":{"machine":"a","session":"s","expires":9,"signature":"g"}})",
         CommandMessage{{"a", "s", 9, "g"}}},
        {R"({"type":"presence","machine":{"name":"pi","box_key":"k2","online":false,"last_seen":null,"version":null}})",
         PresenceMessage{bare}},
        {R"({"type":"revoked","why":"stolen"})", RevokedMessage{}},
        {R"({"type":"error","message":"busy"})", ErrorMessage{"busy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto message = read_from_server(c.json);
        ASSERT_TRUE(message.has_value()) << message.error();
        EXPECT_EQ(*message, c.message);
    }
    // Writing is stricter than reading: empty fields are written as null and revoked is always
    // there, though the reader can do without them.
    EXPECT_EQ(
        json::write_json(bare, json::Layout::Compact),
        R"({"name":"pi","box_key":"k2","online":false,"last_seen":null,"version":null,"revoked":false})");
    // last_seen is a signed number, so -4 passes through unchanged.
    EXPECT_EQ(json::write_json(MachineInfo{"n", "k", true, -4, "v", true}, json::Layout::Compact),
              R"({"name":"n","box_key":"k","online":true,"last_seen":-4,"version":"v","revoked":true})");
}

TEST(OpenServerMessage, RefusesAnythingElseWhole) {
    // Ends after a comma inside the machine object, so each row adds one last field and closes
    // both braces.
    const std::string machine_start =
        R"({"type":"presence","machine":{"name":"pi","box_key":"k","online":true,)";
    // Leaving out revoked is allowed, but null is not, unlike for last_seen. 18446744073709551615
    // is the largest unsigned 64-bit number; it is still reported as an integer, but one out of
    // range for i64, while 1.5 is reported as the wrong type. The column for trailing text is that
    // of the first stray character: the x after {"type":"revoked"} and a space is character 20.
    const struct {
        std::string json, error;
    } cases[] = {
        {R"({"type":"Welcome"})",
         "unexpected message: unknown variant `Welcome`, expected one of `welcome`, `refused`, `fleet`, "
         "`command`, "
         "`presence`, `revoked`, `error` at line 1 column 17"},
        {R"({"reason":"x"})", "unexpected message: missing field `type` at line 1 column 14"},
        {R"({"type":"refused"})", "unexpected message: missing field `reason`"},
        {machine_start + R"("revoked":null}})", "unexpected message: invalid type: null, expected a boolean"},
        {R"({"type":"presence","machine":{"name":"pi","box_key":"k"}})",
         "unexpected message: missing field `online`"},
        {machine_start + R"("last_seen":1.5}})",
         "unexpected message: invalid type: floating point `1.5`, expected i64"},
        {machine_start + R"("last_seen":18446744073709551615}})",
         "unexpected message: invalid value: integer `18446744073709551615`, expected i64"},
        {R"({"type":"error","message":"a","message":"b"})", "unexpected message: duplicate field `message`"},
        {R"({"type":"revoked"} x)", "unexpected message: trailing characters at line 1 column 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto message = read_from_server(c.json);
        ASSERT_FALSE(message.has_value());
        EXPECT_EQ(message.error(), c.error);
    }
    // A peer message is no server message.
    const std::string reply = write_peer_message(PeerReply{FreeValue{json::Value::null()}});
    // The list of expected types is that of server messages, so a peer's reply is refused by its
    // type, before its result matters.
    EXPECT_EQ(read_from_server(reply).error(),
              "unexpected message: unknown variant `reply`, expected one of `welcome`, `refused`, `fleet`, "
              "`command`, `presence`, `revoked`, `error` at line 1 column 15");
}

TEST(UnexpectedAnswer, RendersTheMessageInTheDebugNotation) {
    const MachineInfo desk{"desk", "k", true, 17, std::nullopt, false};
    const struct {
        FromServer message;
        std::string text;
    } cases[] = {
        {RevokedMessage{}, "unexpected answer: Revoked"},
        {RefusedMessage{"say \"no\"\\\n\t\r\x01\u200b"},
         R"(unexpected answer: Refused { reason: "say \"no\"\\\n\t\r\u{1}\u{200b}" })"},
        {FleetMessage{}, "unexpected answer: Fleet { machines: [] }"},
        {FleetMessage{{desk, desk}},
         R"(unexpected answer: Fleet { machines: [MachineInfo { name: "desk", box_key: "k", online: true, last_seen: Some(17), version: None, revoked: false }, MachineInfo { name: "desk", box_key: "k", online: true, last_seen: Some(17), version: None, revoked: false }] })"},
        {WelcomeMessage{"a", "j", {}},
         R"(unexpected answer: Welcome { machine: "a", join_string: "j", fleet: [] })"},
        {CommandMessage{{"a", "s", -9, "g"}},
         R"(unexpected answer: Command { cert: GrendCert { machine: "a", session: "s", expires: -9, signature: "g" } })"},
        {PresenceMessage{{"p", "k", false, std::nullopt, "0.2.0", true}},
         R"(unexpected answer: Presence { machine: MachineInfo { name: "p", box_key: "k", online: false, last_seen: None, version: Some("0.2.0"), revoked: true } })"},
        {ErrorMessage{"no"}, R"(unexpected answer: Error { message: "no" })"},
    };
    for (const auto& c : cases) EXPECT_EQ(unexpected_answer(c.message), c.text);
}
