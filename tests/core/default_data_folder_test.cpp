/*
 * Drives default_data_folder() through the process environment. An absolute XDG_DATA_HOME wins; a
 * relative, empty or unset one falls back to .local/share under HOME; and when HOME is unset or
 * relative too, the call returns an error.
 */
#include "core/default_data_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace morvik;

TEST(DefaultDataFolder, FollowsTheXdgDataHomeElseHome) {
    const struct {
        std::optional<std::string> data_home, home, folder, error;
    } cases[] = {
        {"/xdg", "/home/sam", "/xdg/dev.brisvandell.morvik", {}},
        {"relative", "/home/sam", "/home/sam/.local/share/dev.brisvandell.morvik", {}},
        {"", "/home/sam", "/home/sam/.local/share/dev.brisvandell.morvik", {}},
        {{}, "/home/sam", "/home/sam/.local/share/dev.brisvandell.morvik", {}},
        {{}, {}, {}, "neither XDG_DATA_HOME nor HOME names an absolute folder"},
        {"relative", "also-relative", {}, "neither XDG_DATA_HOME nor HOME names an absolute folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data_home.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        // Both variables are set or removed in each pass, so no case inherits a value from the one
        // before.
        c.data_home ? setenv("XDG_DATA_HOME", c.data_home->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home->c_str(), 1) : unsetenv("HOME");
        auto folder = default_data_folder();
        if (c.folder) {
            // The streamed error() is evaluated only when the assertion fails.
            ASSERT_TRUE(folder.has_value()) << folder.error();
            EXPECT_EQ(folder->string(), *c.folder);
        } else {
            ASSERT_FALSE(folder.has_value());
            EXPECT_EQ(folder.error(), *c.error);
        }
    }
}
