/*
 * Checks the scripted dialogs together with the option parser that supplies their answers, and the
 * parser's error texts by themselves. The first test passes parsed switches straight into the
 * dialogs, so a mistake in either one shows up there.
 */
#include "scripted_dialogs.hpp"

#include <gtest/gtest.h>

#include "host_options.hpp"

namespace morvik::test_host {
namespace {

TEST(ScriptedDialogs, AnswersInScriptOrderThenDeclines) {
    auto options =
        parse_host_options(std::vector<std::string>{"--data-dir", "/tmp/d", "--token", "t", "--dialogs",
                                                    "accept,decline,accept", "--pick-folder=/work/repo"});
    ASSERT_TRUE(options.has_value()) << options.error();
    // The answers are copied by iterator range into the queue that the dialogs consume.
    ScriptedDialogs dialogs{{options->confirmations.begin(), options->confirmations.end()},
                            options->picked_folder};
    EXPECT_TRUE(dialogs.confirm("Agent access", "Turn agent access on?", "Turn on"));
    EXPECT_FALSE(dialogs.confirm("Agent access", "Turn agent access on?", "Turn on"));
    EXPECT_TRUE(dialogs.confirm("Session permissions", "Allow?", "Allow"));
    // The script held three answers, all taken by now, so this fourth question is declined
    // although the one before it was accepted.
    EXPECT_FALSE(dialogs.confirm("Session permissions", "Allow?", "Allow"));
    EXPECT_EQ(dialogs.pick_folder(), "/work/repo");
}

TEST(ScriptedDialogs, CancelsThePickerWithoutAFolder) {
    ScriptedDialogs dialogs{{}, std::nullopt};
    EXPECT_EQ(dialogs.pick_folder(), std::nullopt);
}

// Each case holds a single mistake, so the expected text can come from that one alone.
TEST(HostOptions, RefusesWhatItCannotUse) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--token", "t"}, "--data-dir is required"},
        {{"--data-dir", "/tmp/d"}, "--token is required"},
        {{"--data-dir", "/tmp/d", "--token", "t", "--dialogs", "yes"},
         "--dialogs takes accept, decline or closed, not 'yes'"},
        {{"--data-dir", "/tmp/d", "--token", "t", "--port", "1"}, "unknown switch '--port'"},
        {{"--data-dir", "/tmp/d", "--token"}, "--token needs a value"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_host_options(c.args);
        // An error can be read only from a failed parse, so this must stop the test before the
        // next line.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

}  // namespace
}  // namespace morvik::test_host
