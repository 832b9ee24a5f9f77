/*
 * Checks the messages that machines send each other: calls, replies and events. Text written by
 * write_peer_message is read back through a real sealed box, and hand-written JSON goes the same
 * way to reach the faults the writer would not produce. The last test opens what seal_peer_message
 * made and looks at the plain bytes, since that is where key paths are taken out before sending.
 * Fresh box keys are made for each exchange, so the tests share nothing but constants.
 */
#include "wire/peer_message.hpp"

#include <gtest/gtest.h>

#include "core/json_reader.hpp"
#include "wire/box_keys.hpp"

using namespace morvik;
using namespace morvik::wire;

namespace {

// The result is dereferenced unchecked, so the text has to be valid JSON.
FreeValue value_of(std::string_view text) {
    return FreeValue{*json::parse_json(text)};
}

// Seals the text as it stands from a to b and opens it as b. Because the writer is bypassed, the
// reader can be given text that is malformed or has its keys in another order.
Result<Peer> read_peer(std::string_view text) {
    BoxSecret a = generate_box_secret(), b = generate_box_secret();
    return open_peer_message(b, box_public_key(a), *seal_for(a, box_public_key(b), text));
}

// What the receiving machine reads from a message sealed with seal_peer_message.
std::string as_received(const Peer& message) {
    BoxSecret a = generate_box_secret(), b = generate_box_secret();
    // Opened with open_sealed rather than open_peer_message, so the comparison is with the exact
    // bytes sent and not with a parsed message written again.
    auto opened = open_sealed(b, box_public_key(a), *seal_peer_message(a, box_public_key(b), message));
    return {opened->begin(), opened->end()};
}

// "sig" is no real signature. Opening a call reads the certificate but does not verify it, which
// is why these calls are accepted.
const GrendCert cert{"laptop", "s", 9, "sig"};
const std::string cert_json = R"({"machine":"laptop","session":"s","expires":9,"signature":"sig"})";

}  // namespace

TEST(WritePeerMessage, WritesTypeFirstAndFreeValuesWithSortedKeys) {
    // The fixed fields keep their order, while keys inside free values are sorted at each depth:
    // {"path":…,"b":[{"z":…,"a":…}]} comes out with b before path and a before z.
    const struct {
        Peer message;
        std::string json;
    } cases[] = {
        {PeerCall{cert, "repo_status", value_of(R"({"path":"u","b":[{"z":1,"a":null}]})")},
         R"({"type":"call","cert":)" + cert_json +
             R"(,"command":"repo_status","args":{"b":[{"a":null,"z":1}],"path":"u"}})"},
        {PeerReply{FreeValue{json::Value::null()}}, R"({"type":"reply","result":{"Ok":null}})"},
        {PeerReply{std::unexpected("no \"repo\"")}, R"({"type":"reply","result":{"Err":"no \"repo\""}})"},
        {PeerEvent{"job", value_of(R"({"job_id":"j1","event":{"kind":"done"}})")},
         R"({"type":"event","kind":"job","data":{"event":{"kind":"done"},"job_id":"j1"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write_peer_message(c.message), c.json);
        auto back = read_peer(c.json);
        ASSERT_TRUE(back.has_value()) << back.error();
        // Writing the message read back must give the same text, so reading loses nothing that the
        // writer puts out.
        EXPECT_EQ(write_peer_message(*back), c.json);
    }
}

TEST(OpenPeerMessage, ReadsNullFieldsUnknownKindsAndReorderedKeys) {
    auto call =
        read_peer(R"({"command":"x","args":null,"cert":)" + cert_json + R"(,"type":"call","extra":[]})");
    ASSERT_TRUE(call.has_value()) << call.error();
    // A null args is a value and is accepted; leaving args out is refused in the next test.
    EXPECT_EQ(*call, Peer(PeerCall{cert, "x", FreeValue{json::Value::null()}}));
    auto event = read_peer(R"({"kind":"news","data":{"a":1},"type":"event"})");
    ASSERT_TRUE(event.has_value()) << event.error();
    // A kind that is not known is kept as text instead of failing the whole message.
    EXPECT_EQ(std::get<PeerEvent>(*event).kind, "news");
    auto status = read_peer(R"({"type":"event","kind":"status","data":{"branch":"main"}})");
    ASSERT_TRUE(status.has_value()) << status.error();
}

TEST(OpenPeerMessage, RefusesAnythingElseWhole) {
    // Faults in finding the type, and trailing text, carry a position; faults inside the fields do
    // not. Columns count from 1: in {"type":"Call"} the closing quote of the value is character
    // 14, and the error names that column.
    const struct {
        std::string json, error;
    } cases[] = {
        {R"({"type":"reply","result":{"Ok":1,"Err":"x"}})",
         "unexpected message: invalid value: map, expected map with a single key"},
        {R"({"type":"reply","result":"x"})",
         "unexpected message: unknown variant `x`, expected `Ok` or `Err`"},
        {R"({"type":"reply","result":"Ok"})",
         "unexpected message: invalid type: unit variant, expected newtype variant"},
        {R"({"type":"reply","result":{}})",
         "unexpected message: invalid value: map, expected map with a single key"},
        {R"({"type":"reply","result":{"ok":1}})",
         "unexpected message: unknown variant `ok`, expected `Ok` or `Err`"},
        {R"({"type":"reply","result":{"Err":5}})",
         "unexpected message: invalid type: integer `5`, expected a string"},
        {R"({"type":"call","cert":)" + cert_json + R"(,"command":"x"})",
         "unexpected message: missing field `args`"},
        {R"({"type":"call","cert":{"machine":"a","session":"s","expires":9},"command":"x","args":{}})",
         "unexpected message: missing field `signature`"},
        {R"({"type":"Call"})",
         "unexpected message: unknown variant `Call`, expected one of `call`, `reply`, `event` at line 1 "
         "column 14"},
        {R"({"kind":"k","data":1})", "unexpected message: missing field `type` at line 1 column 21"},
        {R"({"type":"event","kind":"k","kind":"l","data":1})", "unexpected message: duplicate field `kind`"},
        {R"({"type":"event","kind":"k","data":1}{})",
         "unexpected message: trailing characters at line 1 column 37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto message = read_peer(c.json);
        ASSERT_FALSE(message.has_value());
        EXPECT_EQ(message.error(), c.error);
    }
}

TEST(SealPeerMessage, RedactsKeyPathsInRepliesAndJobEventsOnly) {
    const std::string line =
        "GIT_SSH_COMMAND='ssh -i /home/me/.ssh/id_work -o IdentitiesOnly=yes' git fetch origin";
    const std::string redacted = "GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git fetch origin";
    // line contains only single quotes, so it can be pasted into a JSON string without escaping.
    const std::string outcome = R"({"message":"Fetched","commands":[")" + line + R"("]})";
    // Differs from outcome in two ways: the path is redacted, and commands now precedes message
    // because the keys are sorted.
    const std::string outcome_redacted = R"({"commands":[")" + redacted + R"("],"message":"Fetched"})";

    EXPECT_EQ(as_received(PeerReply{value_of(outcome)}),
              R"({"type":"reply","result":{"Ok":)" + outcome_redacted + "}}");
    // The path is found in the middle of a longer error text too, not only in a value that is a
    // command by itself.
    EXPECT_EQ(as_received(PeerReply{std::unexpected("failed: " + line)}),
              R"({"type":"reply","result":{"Err":"failed: )" + redacted + R"("}})");
    // Here the command sits two levels down, in an array inside the job's event, so the redaction
    // has to walk the whole value.
    EXPECT_EQ(as_received(PeerEvent{"job", value_of(R"({"job_id":"j","event":)" + outcome + "}")}),
              R"({"type":"event","kind":"job","data":{"event":)" + outcome_redacted + R"(,"job_id":"j"}})");
    // Statuses and calls carry no command lines of this machine: they go as they are.
    EXPECT_EQ(as_received(PeerEvent{"status", value_of(R"({"url":")" + line + R"("})")}),
              R"({"type":"event","kind":"status","data":{"url":")" + line + R"("}})");
}
