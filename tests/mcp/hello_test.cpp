/*
 * Checks the one-line JSON greeting from both ends: how given values are written out, and how the
 * values are read from environment variables and the working folder. The tests change state of the
 * whole process.
 */
#include "mcp/hello.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.hpp"

using namespace morvik;
namespace fs = std::filesystem;

TEST(Hello, IsOneCompactLineWithAllThreeKeys) {
    EXPECT_EQ(
        mcp::hello_line({"claude", "/w/a\\b\"c", "s-1"}),
        "{\"morvik-hello\":{\"agent\":\"claude\",\"folder\":\"/w/a\\\\b\\\"c\",\"session\":\"s-1\"}}\n");
    // A value that is absent is written as null, so all three keys stay in the line.
    EXPECT_EQ(mcp::hello_line({}), "{\"morvik-hello\":{\"agent\":null,\"folder\":null,\"session\":null}}\n");
}

TEST(Hello, TakesTheAgentAndSessionFromTheEnvironment) {
    // Empty text and invalid UTF-8 (a lone 0xFF) both count as no value, while blanks are kept as
    // they stand.
    const struct {
        const char* agent;
        std::optional<std::string> expected;
    } cases[] = {
        {nullptr, {}}, {"", {}}, {"   ", "   "}, {"codex", "codex"}, {"a\xFF", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agent ? c.agent : "(unset)");
        if (c.agent) {
            setenv("AI_AGENT", c.agent, 1);
            setenv("CLAUDE_CODE_SESSION_ID", c.agent, 1);
        } else {
            unsetenv("AI_AGENT");
            unsetenv("CLAUDE_CODE_SESSION_ID");
        }
        auto hello = mcp::hello_from_environment();
        EXPECT_EQ(hello.agent, c.expected);
        EXPECT_EQ(hello.session, c.expected);
    }
}

TEST(Hello, CarriesTheWorkingFolderAsText) {
    const auto before = fs::current_path();
    test::TempDir temp;
    // 0xE9 alone isn't valid UTF-8, so the folder text carries U+FFFD (EF BF BD) in its place.
    const auto odd = temp / "caf\xE9";
    fs::create_directory(odd);
    fs::current_path(odd);
    EXPECT_EQ(mcp::hello_from_environment().folder, fs::canonical(temp.path()).string() + "/caf\xEF\xBF\xBD");

    // A folder removed under the process cannot be read back: no folder then.
    fs::remove(odd);
    EXPECT_EQ(mcp::hello_from_environment().folder, std::nullopt);
    fs::current_path(before);
}
