// The messages the page's bridge posts, and the injected script's contract.
#include "shell/bridge_message.hpp"

#include <gtest/gtest.h>

#include "shell/bridge_script.hpp"

namespace morvik::shell {
namespace {

TEST(BridgeMessage, ReadsTheCommandWithItsRecordOrBytes) {
    auto call = parse_bridge_message(R"({"cmd":"repo_status","args":{"path":"/r"}})");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->command, "repo_status");
    EXPECT_EQ(std::get<json::Value>(call->body).find("path")->text, "/r");

    auto bare = parse_bridge_message(R"({"cmd":"app_info"})");
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(std::get<json::Value>(bare->body).is_object());

    auto bytes = parse_bridge_message(R"({"cmd":"upload","bytes":[0,1,255]})");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::get<commands::RawBytes>(bytes->body).bytes, (std::vector<std::uint8_t>{0, 1, 255}));
}

TEST(BridgeMessage, RefusesWhatTheBridgeNeverSends) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "invalid bridge message: EOF while parsing an object at line 1 column 1"},
        {R"({"args":{}})", "invalid bridge message: no command name"},
        {R"({"cmd":5})", "invalid bridge message: no command name"},
        {R"({"cmd":"x","bytes":"abc"})", "invalid bridge message: bytes must be a list"},
        {R"({"cmd":"x","bytes":[256]})", "invalid bridge message: bytes must be 0 to 255"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_bridge_message(c.text).error(), c.error) << c.text;
}

TEST(BridgeScript, PostsToTheHandlerAndDeliversEventsAsData) {
    EXPECT_EQ(bridge_handler_name, "morvik");
    EXPECT_NE(bridge_script().find("window.webkit.messageHandlers.morvik"), std::string_view::npos);
    EXPECT_NE(bridge_script().find("__MORVIK_INTERNALS__"), std::string_view::npos);
    EXPECT_EQ(deliver_events_function(), "window.__MORVIK_INTERNALS__.deliverEvents(batch); return null;");
}

}  // namespace
}  // namespace morvik::shell
