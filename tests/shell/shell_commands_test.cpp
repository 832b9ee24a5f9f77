// The shell's own commands with their refusals, against recording facilities.
#include "shell/shell_commands.hpp"

#include <gtest/gtest.h>

#include "core/json_reader.hpp"
#include "shell/start_theme.hpp"
#include "support/temp_dir.hpp"

namespace morvik::shell {
namespace {

// Keeps each text in order and reports success, so a test sees what reached the clipboard without
// touching the desktop's.
struct RecordingClipboard : Clipboard {
    std::vector<std::string> texts;
    Status write_text(const std::string& text) override {
        texts.push_back(text);
        return {};
    }
};

struct RecordingOpener : Opener {
    // One list serves all three methods; the first word of an entry tells which was called, and
    // the order across methods is kept.
    std::vector<std::string> opened;
    Status open_path(const std::string& path) override {
        opened.push_back("open " + path);
        return {};
    }
    Status reveal_items(const std::vector<std::string>& paths) override {
        // One call with two paths leaves two entries.
        for (const auto& path : paths) opened.push_back("reveal " + path);
        return {};
    }
    Status open_address(const std::string& address) override {
        opened.push_back("address " + address);
        return {};
    }
};

// `target` is built from the members above it, so it has to stay declared after them. The tests
// call through `target` and then read `subscriptions`, `clipboard` and `opener` to see what the
// command did. The 7 is the view that deliveries must name again.
struct Fixture {
    EventSubscriptions subscriptions;
    RecordingClipboard clipboard;
    RecordingOpener opener;
    std::vector<Capability> capabilities{*capability_named("default")};
    ShellCommandTarget target{subscriptions, 7, clipboard, opener, capabilities};

    // The defaults are the window and origin that the capability admits, so a test passes these
    // arguments only when it wants them refused.
    commands::Reply call(std::string_view name, std::string_view args, std::string_view window = "main",
                         bool own_origin = true) {
        // `args` has to be valid JSON, because the parse result is dereferenced at once.
        return serve_shell_command(name, *json::parse_json(args), window, own_origin, target);
    }
};

void expect_error(const commands::Reply& reply, const std::string& text) {
    EXPECT_EQ(reply.status, commands::ReplyStatus::Failure);
    // The reply's body is itself JSON, a string, so it is parsed before comparing and the expected
    // text needs no JSON escaping.
    EXPECT_EQ(*json::parse_json(reply.json), json::Value::from_string(text));
}

TEST(ShellCommands, ListenAnswersAnEventIdThatUnlistenEnds) {
    Fixture f;
    auto listened =
        f.call("plugin:event|listen", R"({"event":"job-event","target":{"kind":"Any"},"handler":42})");
    // The checks below splice the reply in as the event id, so the test stops here if it is an
    // error instead.
    ASSERT_EQ(listened.status, commands::ReplyStatus::Success);
    // A batch entry holds handler, event name, event id and payload: with id 5 it is
    // [[42,"job-event",5,1]]. The payload "1" is JSON text and goes in without quotes.
    EXPECT_EQ(f.subscriptions.deliveries("job-event", "1").at(0).batch,
              "[[42,\"job-event\"," + listened.json + ",1]]");
    EXPECT_EQ(f.subscriptions.deliveries("job-event", "1").at(0).view, 7u);

    auto ended = f.call("plugin:event|unlisten", R"({"event":"job-event","eventId":)" + listened.json + "}");
    EXPECT_EQ(ended.status, commands::ReplyStatus::Success);
    EXPECT_EQ(ended.json, "null");
    EXPECT_TRUE(f.subscriptions.deliveries("job-event", "1").empty());
}

TEST(ShellCommands, ArgumentsAreDecodedLikeTheProgramsCommands) {
    Fixture f;
    // The handler is present, so the message must name `event` as the missing key.
    expect_error(f.call("plugin:event|listen", R"({"handler":1})"),
                 "invalid args `event` for command `plugin:event|listen`: command plugin:event|listen "
                 "missing required key event");
    expect_error(f.call("plugin:event|listen", R"({"event":"bad name","handler":1})"),
                 "invalid event name `bad name`: use letters, digits, `-`, `/`, `:` and `_`");
    expect_error(f.call("plugin:clipboard-manager|write_text", "{}"),
                 "invalid args `text` for command `plugin:clipboard-manager|write_text`: command "
                 "plugin:clipboard-manager|write_text missing required key text");
    // An empty list is an error, not a success that reveals nothing.
    expect_error(f.call("plugin:opener|reveal_item_in_dir", R"({"paths":[]})"), "no path to reveal");
    expect_error(f.call("plugin:opener|open_path", R"({"path":"/tmp","with":"gimp"})"),
                 "opening a path with a chosen program is not supported");
    // Each refusal has to come before the facility is called, so both recorders are still empty.
    EXPECT_TRUE(f.clipboard.texts.empty());
    EXPECT_TRUE(f.opener.opened.empty());
}

TEST(ShellCommands, ClipboardAndOpenerCommandsReachTheirFacilities) {
    Fixture f;
    // The extra key `label` does not fail the call, and only the text is recorded.
    EXPECT_EQ(f.call("plugin:clipboard-manager|write_text", R"({"text":"abc1234","label":"id"})").json,
              "null");
    EXPECT_EQ(f.call("plugin:opener|open_path", R"({"path":"/etc/hosts"})").json, "null");
    EXPECT_EQ(f.call("plugin:opener|reveal_item_in_dir", R"({"paths":["/a/b","/c"]})").json, "null");
    EXPECT_EQ(f.clipboard.texts, std::vector<std::string>{"abc1234"});
    EXPECT_EQ(f.opener.opened, (std::vector<std::string>{"open /etc/hosts", "reveal /a/b", "reveal /c"}));
}

TEST(ShellCommands, UngrantedCommandsAreRefusedAndGrantedOnesThisShellLacksSaySo) {
    Fixture f;
    expect_error(f.call("plugin:opener|open_url", R"({"url":"https://example.com/"})"),
                 "plugin:opener|open_url not allowed for window main");
    expect_error(f.call("plugin:clipboard-manager|read_text", "{}"),
                 "plugin:clipboard-manager|read_text not allowed for window main");
    expect_error(f.call("plugin:dialog|confirm", "{}"), "plugin:dialog|confirm not allowed for window main");
    expect_error(f.call("plugin:event|listen", R"({"event":"a","handler":1})", "other"),
                 "plugin:event|listen not allowed for window other");
    // A foreign origin gets the same wording as an ungranted command; the message does not tell
    // which check refused.
    expect_error(f.call("plugin:event|listen", R"({"event":"a","handler":1})", "main", false),
                 "plugin:event|listen not allowed for window main");
    // This command is granted, so it passes the permission check and fails later with a different
    // message.
    expect_error(f.call("plugin:dialog|message", R"({"message":"x"})"),
                 "plugin:dialog|message is not available in this window shell");
    EXPECT_TRUE(f.opener.opened.empty());
    // The refused listen calls above must not have left a subscription to "a".
    EXPECT_TRUE(f.subscriptions.deliveries("a", "1").empty());
    EXPECT_TRUE(is_shell_command("plugin:event|listen"));
    EXPECT_FALSE(is_shell_command("repo_status"));
}

TEST(ShellCommands, SetThemeKeepsThePagesThemeForTheWindowsNextStart) {
    test::TempDir data;
    Fixture f;
    EXPECT_STREQ(start_background(data.path()), dark_background);  // nothing stored yet
    // Has to run before `data_folder` is set below; a valid theme is still an error when there is
    // nowhere to keep it.
    expect_error(f.call("plugin:window|set_theme", R"({"theme":"light"})"),
                 "no data folder to keep the theme in");
    f.target.data_folder = data.path();
    // The rows share one data folder, so their order matters. "sepia" follows "light" because a
    // background that stays light proves the stored theme survived the refusal; after "dark" it
    // would look the same as a fall back to the default.
    const struct {
        const char* theme;
        const char* error;  // none: stored
        const char* background;
    } cases[] = {
        {"light", nullptr, light_background},
        {"sepia", "unknown theme sepia: use light or dark", light_background},  // the stored one stays
        {"dark", nullptr, dark_background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        auto reply = f.call("plugin:window|set_theme", std::string(R"({"theme":")") + c.theme + R"("})");
        if (c.error)
            expect_error(reply, c.error);
        else
            EXPECT_EQ(reply.status, commands::ReplyStatus::Success) << reply.json;
        // Read back from the folder after every row, refused ones included.
        EXPECT_STREQ(start_background(data.path()), c.background);
    }
}

}  // namespace
}  // namespace morvik::shell
