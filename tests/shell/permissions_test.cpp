// The capability "default": what the page of the window "main" may call of the shell.
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

namespace morvik::shell {
namespace {

TEST(Permissions, TheDefaultCapabilityGrantsNinetyNineCommandsToTheMainWindow) {
    const auto capability = capability_named("default");
    ASSERT_TRUE(capability.has_value());
    // The exact count makes a command added to or dropped from the capability fail here, even when
    // no row of the table in the next test names it. Change the number together with the list of
    // grants.
    EXPECT_EQ(capability->commands.size(), 99u);
    EXPECT_EQ(capability->windows, std::vector<std::string>{"main"});
    EXPECT_EQ(capability->open_path_scope, std::vector<std::string>{"**"});
    // An unknown name gives an empty optional, not a capability with no commands.
    EXPECT_FALSE(capability_named("admin").has_value());
}

TEST(Permissions, GrantsTheFrontEndsCommandsAndRefusesTheRest) {
    const std::vector<Capability> capabilities{*capability_named("default")};
    // Granted and refused rows share a plugin, so a grant by plugin prefix would fail:
    // `write_text` passes while `read_text` does not. The row with a trailing space shows that a
    // name must match exactly.
    const struct {
        std::string command;
        bool granted;
    } cases[] = {
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:event|emit", true},
        {"plugin:clipboard-manager|write_text", true},
        {"plugin:clipboard-manager|read_text", false},
        {"plugin:clipboard-manager|write_html", false},
        {"plugin:clipboard-manager|clear", false},
        {"plugin:opener|open_path", true},
        {"plugin:opener|reveal_item_in_dir", true},
        {"plugin:opener|open_url", false},
        {"plugin:dialog|message", true},
        {"plugin:dialog|open", true},
        {"plugin:dialog|save", true},
        {"plugin:dialog|ask", false},
        {"plugin:dialog|confirm", false},
        {"plugin:webview|internal_toggle_devtools", true},
        {"plugin:window|inner_size", true},
        {"plugin:window|set_theme", true},
        {"plugin:window|internal_toggle_maximize", true},
        {"plugin:window|set_title", false},
        {"plugin:window|close", false},
        {"plugin:app|version", true},
        {"plugin:app|shell_version", true},
        {"plugin:log|log", false},
        {"plugin:event|listen ", false},
        {"repo_status", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Window and origin are held at the values that pass, so the command name alone decides
        // each row.
        EXPECT_EQ(is_granted(capabilities, c.command, "main", true), c.granted);
    }
}

TEST(Permissions, NothingIsGrantedToAnotherWindowOrAnotherOrigin) {
    const std::vector<Capability> capabilities{*capability_named("default")};
    // This call and the next each change one argument of a call granted above, so the refusal can
    // only come from the window or from the origin.
    EXPECT_FALSE(is_granted(capabilities, "plugin:event|listen", "other", true));
    EXPECT_FALSE(is_granted(capabilities, "plugin:event|listen", "main", false));
    EXPECT_TRUE(scope_allows_every_path(capabilities));
}

}  // namespace
}  // namespace morvik::shell
