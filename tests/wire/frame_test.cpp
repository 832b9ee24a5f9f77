/*
 * Fixes the JSON text of the wire frames in both directions. Frames are encoded to exact strings
 * and decoded back, then looser but valid input is read, and last come malformed texts with the
 * exact error for each. A final test checks the form of relay ids.
 */
#include "wire/frame.hpp"

#include <gtest/gtest.h>

using namespace morvik::wire;

TEST(EncodeFrame, WritesTypeFirstThenTheFieldsInOrder) {
    // Each row pairs a frame with its only accepted text. The two relay rows show that an empty
    // from is still written, while an absent keep is left out altogether.
    const struct {
        Frame frame;
        std::string json;
    } cases[] = {
        {ChallengeFrame{"c1", "box", "sign"},
         R"({"type":"challenge","challenge":"c1","server_box":"box","server_sign":"sign"})"},
        {ToServerFrame{"me", {"n", "d"}},
         R"({"type":"to_server","sender":"me","sealed":{"nonce":"n","data":"d"}})"},
        {FromServerFrame{{"n", "d"}}, R"({"type":"from_server","sealed":{"nonce":"n","data":"d"}})"},
        {RelayFrame{"id1", "", "b", {"n", "d"}, std::nullopt},
         R"({"type":"relay","id":"id1","from":"","to":"b","sealed":{"nonce":"n","data":"d"}})"},
        {RelayFrame{"id1", "a", "b", {"n", "d"}, "0123"},
         R"({"type":"relay","id":"id1","from":"a","to":"b","sealed":{"nonce":"n","data":"d"},"keep":"0123"})"},
        {UndeliveredFrame{"id1", "b \"is\" away\n"},
         R"({"type":"undelivered","id":"id1","reason":"b \"is\" away\n"})"},
    };
    // Every row is run both ways, so a field lost in decoding shows up even where the encoder is
    // right.
    for (const auto& c : cases) {
        EXPECT_EQ(encode_frame(c.frame), c.json);
        auto back = decode_frame(c.json);
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, c.frame);
    }
    EXPECT_EQ(encode_frame(UndeliveredFrame{"i", "né ☃"}),
              R"({"type":"undelivered","id":"i","reason":"né ☃"})");
}

TEST(DecodeFrame, ReadsOptionalAndReorderedFields) {
    // Both from and keep are missing: from becomes an empty text and keep stays unset.
    auto relay = decode_frame(R"({"type":"relay","id":"x","to":"a","sealed":{"nonce":"n","data":"d"}})");
    ASSERT_TRUE(relay.has_value()) << relay.error();
    EXPECT_EQ(*relay, Frame(RelayFrame{"x", "", "a", {"n", "d"}, std::nullopt}));
    // Encoding does not restore the input: the missing from now appears as an empty text.
    EXPECT_EQ(encode_frame(*relay),
              R"({"type":"relay","id":"x","from":"","to":"a","sealed":{"nonce":"n","data":"d"}})");

    // Gives the same frame although type comes last, keep is null and sealed has an unknown field
    // x.
    EXPECT_EQ(
        decode_frame(
            R"({"id":"x","to":"a","sealed":{"data":"d","nonce":"n","x":1},"keep":null,"type":"relay"})"),
        relay);
    // An unknown field at the top level and white space after the object are accepted too.
    auto challenge = decode_frame(
        "{\"version\":3,\"challenge\":\"c\",\"server_box\":\"b\",\"server_sign\":\"s\",\"type\":"
        "\"challenge\"} \n");
    ASSERT_TRUE(challenge.has_value()) << challenge.error();
    EXPECT_EQ(*challenge, Frame(ChallengeFrame{"c", "b", "s"}));
}

TEST(DecodeFrame, RefusesWhatIsNotAFrame) {
    // Errors in the JSON or its type give a position, while those found in a known frame's fields
    // give none. In the hello row, column 15 is the closing quote of the unknown type; in the last
    // row, column 46 is the second opening brace.
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "not a frame: EOF while parsing a value at line 1 column 0"},
        {"[]",
         "not a frame: invalid type: sequence, expected internally tagged enum Frame at line 1 column 0"},
        {R"({"type":"hello"})",
         "not a frame: unknown variant `hello`, expected one of `challenge`, `to_server`, `from_server`, "
         "`relay`, "
         "`undelivered` at line 1 column 15"},
        {R"({"challenge":"c"})", "not a frame: missing field `type` at line 1 column 17"},
        {R"({"type":"challenge","challenge":"c","server_box":"b"})",
         "not a frame: missing field `server_sign`"},
        {R"({"type":"relay","id":"x","to":"a","sealed":{"nonce":"n","data":"d"},"keep":5})",
         "not a frame: invalid type: integer `5`, expected a string"},
        {R"({"type":"from_server","sealed":{"nonce":"n"}})", "not a frame: missing field `data`"},
        {R"({"type":"undelivered","id":"x","id":"y","reason":"r"})", "not a frame: duplicate field `id`"},
        {R"({"type":"undelivered","id":"x","reason":"r"} {})",
         "not a frame: trailing characters at line 1 column 46"},
    };
    for (const auto& c : cases) {
        // Names the failing input, since all rows share the same assertions.
        SCOPED_TRACE(c.text);
        auto frame = decode_frame(c.text);
        ASSERT_FALSE(frame.has_value());
        EXPECT_EQ(frame.error(), c.error);
    }
}

TEST(NewRelayId, IsSixteenBase64CharactersAndFresh) {
    const std::string first = new_relay_id();
    // Sixteen base64 characters carry 12 bytes, a multiple of three, so no = padding is needed and
    // the alphabet below leaves it out.
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
              std::string::npos);
    // Two calls in a row must differ, as answers are matched to requests by this id.
    EXPECT_NE(first, new_relay_id());
}
