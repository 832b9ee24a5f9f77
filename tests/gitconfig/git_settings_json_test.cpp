/*
 * Checks the JSON form of GitSettings in both directions. Writing covers the compact and pretty
 * layouts; reading goes two ways. from_argument parses, drops the positions and then decodes, so
 * its decoding errors carry no place, while read_json handles stored text and names the line.
 */
#include <gtest/gtest.h>

#include "gitconfig/git_settings.hpp"

namespace morvik::gitconfig {
namespace {

// A syntax error is returned as it is; only text that parses reaches the decoder, whose own error
// or layer is then the result.
Result<GitSettings> from_argument(const std::string& text) {
    auto value = json::parse_json(text);
    if (!value) return fail(value.error());
    return json::decode<GitSettings>(json::without_positions(*value));
}

TEST(GitSettingsJson, WritesOnlyTheMapsThatHoldSomething) {
    GitSettings layer;
    EXPECT_EQ(json::write_json(layer, json::Layout::Compact), "{}");
    // Given with pull first but written with merge first: raw keys come out sorted. Maps that are
    // empty, here values, are left out.
    layer.raw = {{"pull.rebase", "true"}, {"merge.conflictStyle", "diff3"}};
    layer.lists["ignore"] = {ListMode::Replace, {"*.log", "build/"}};
    EXPECT_EQ(json::write_json(layer, json::Layout::Compact),
              R"({"lists":{"ignore":{"mode":"replace","entries":["*.log","build/"]}},)"
              R"("raw":{"merge.conflictStyle":"diff3","pull.rebase":"true"}})");
    // Added last but written first, as the order is values, lists, raw whatever was filled when.
    layer.values["autocrlf"] = "input";
    EXPECT_EQ(json::write_json(layer, json::Layout::Pretty),
              "{\n  \"values\": {\n    \"autocrlf\": \"input\"\n  },\n  \"lists\": {\n    \"ignore\": {\n"
              "      \"mode\": \"replace\",\n      \"entries\": [\n        \"*.log\",\n        \"build/\"\n"
              "      ]\n    }\n  },\n  \"raw\": {\n    \"merge.conflictStyle\": \"diff3\",\n"
              "    \"pull.rebase\": \"true\"\n  }\n}");
}

TEST(GitSettingsJson, ReadsTheAcceptedShapes) {
    // A mode given as a one-key object; a list value as [mode, entries]; unknown keys skipped.
    auto layer = from_argument(
        R"({"lists":{"ignore":{"mode":{"replace":null},"entries":[]},"x":["add",["a"]]},"y":1})");
    ASSERT_TRUE(layer.has_value()) << layer.error();
    EXPECT_EQ(layer->lists.at("ignore"), (ListValue{ListMode::Replace, {}}));
    EXPECT_EQ(layer->lists.at("x"), (ListValue{ListMode::Add, {"a"}}));

    // A layer may also be an array holding its maps in the order values, lists, raw. Those not
    // given stay empty.
    layer = from_argument(R"([{"autocrlf":"false"}])");
    ASSERT_TRUE(layer.has_value()) << layer.error();
    EXPECT_EQ(layer->values.at("autocrlf"), "false");
    EXPECT_TRUE(layer->lists.empty());
}

TEST(GitSettingsJson, RefusesMalformedLayers) {
    // A list value is stricter than a layer: ["add"] lacks its entries and is refused for its
    // length. Numbers and booleans are not turned into strings.
    const struct {
        std::string text, error;
    } cases[] = {
        {R"({"lists":{"ignore":{"entries":[]}}})", "missing field `mode`"},
        {R"({"lists":{"ignore":{"mode":"keep","entries":[]}}})",
         "unknown variant `keep`, expected `add` or `replace`"},
        {R"({"lists":{"ignore":{"mode":3,"entries":[]}}})",
         "invalid type: integer `3`, expected string or map"},
        {R"({"lists":{"ignore":["add"]}})", "invalid length 1, expected struct ListValue with 2 elements"},
        {R"("x")", "invalid type: string \"x\", expected struct GitSettings"},
        {R"({"lists":{"ignore":"x"}})", "invalid type: string \"x\", expected struct ListValue"},
        {R"({"values":{"autocrlf":true}})", "invalid type: boolean `true`, expected a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto layer = from_argument(c.text);
        ASSERT_FALSE(layer.has_value());
        // The whole text is compared, so an added line number would fail the test.
        EXPECT_EQ(layer.error(), c.error);
    }
}

TEST(GitSettingsJson, StoredTextRefusesRepeatedKeysAndNamesThePlace) {
    // In the first case the object without a mode stands on the second line of the text, and that
    // line is the one named.
    const struct {
        std::string text, error;
    } cases[] = {
        {"{\n  \"lists\": {\"ignore\": {\"entries\": []}}\n}", "missing field `mode` at line 2"},
        {R"({"lists":{"ignore":{"mode":"add","mode":"add","entries":[]}}})",
         "duplicate field `mode` at line 1"},
        {R"({"raw":{},"raw":{}})", "duplicate field `raw` at line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto layer = json::read_json<GitSettings>(c.text);
        ASSERT_FALSE(layer.has_value());
        // Only the start is compared, which leaves open what follows the line number.
        EXPECT_TRUE(layer.error().starts_with(c.error)) << layer.error();
    }
}

}  // namespace
}  // namespace morvik::gitconfig
