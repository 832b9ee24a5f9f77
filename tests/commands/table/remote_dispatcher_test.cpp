/*
 * Hands parsed JSON arguments straight to run_remote_command, without a runtime or a reply future,
 * and checks that a text holding a NUL is refused with the same wording as a local call.
 */
#include "commands/table/remote_dispatcher.hpp"

#include <gtest/gtest.h>

#include "commands/command_test_app.hpp"
#include "core/json_reader.hpp"

namespace morvik::commands {
namespace {

// Another machine's text would be cut at its NUL here, as the window's would.
TEST(RunRemoteCommand, RefusesATextHoldingNulBeforeLookingForTheRepository) {
    // No repository is set up here, so getting the NUL error shows that the check comes before the
    // lookup.
    test::TestApp app;
    const struct {
        std::string command, record, key;
        std::size_t at;
    } cases[] = {
        {"create_branch", R"({"path":"git@example.com:a/b.git","name":"x\u0000y","at":"HEAD"})", "name", 1},
        {"stage_paths", R"({"path":"git@example.com:a/b.git","paths":["ok","\u0000"]})", "paths", 0},
        {"open_repository", R"({"path":"git@example.com:a\u0000/b.git"})", "path", 17},
        {"answer_job_question", R"({"jobId":"j","answer":{"kind":"passphrase","text":"a\u0000"}})", "answer",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto args = json::parse_json(c.record);
        ASSERT_TRUE(args.has_value()) << args.error();
        auto answer = run_remote_command(app, "other", c.command, *args);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(),
                  fmt::format("invalid args `{}` for command `{}`: nul byte found in provided "
                              "data at position: {}",
                              c.key, c.command, c.at));
    }
}

}  // namespace
}  // namespace morvik::commands
