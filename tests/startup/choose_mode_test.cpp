/*
 * Checks how the command line decides what the program does. A table runs each argument list
 * through both mode_from_arguments and app::data_dir_from_arguments, which read the same list
 * independently, and a second test starts the built program to see that a version request really
 * ends in one printed line. A version flag wins over the bridge flag, and arguments that match
 * neither leave the application mode.
 */
#include "startup/choose_mode.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/data_dir_argument.hpp"
#include "support/run_program.hpp"

using namespace morvik;
using startup::Mode;

namespace {

// Brackets keep empty and missing arguments apart in a failure trace: {"--data-dir", ""} shows as
// [--data-dir][].
std::string describe(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) text += "[" + a + "]";
    return text;
}

}  // namespace

// The first --data-dir decides, even when it yields nothing: in {"--data-dir=", "--data-dir",
// "/later"} the later folder is not used. A following flag such as --version is not taken as the
// folder, while the = form accepts -d.
TEST(ChooseMode, PicksTheModeAndDataFolderFromTheArguments) {
    const struct {
        std::vector<std::string> args;
        Mode mode;
        std::optional<std::string> data_dir;
    } cases[] = {
        {{}, Mode::Application, {}},
        {{"--version"}, Mode::Version, {}},
        {{"-V"}, Mode::Version, {}},
        {{"--mcp-bridge", "--version"}, Mode::Version, {}},
        {{"--data-dir", "--version"}, Mode::Version, {}},
        {{"-v"}, Mode::Application, {}},
        {{"--Version"}, Mode::Application, {}},
        {{"--VERSION", "-version"}, Mode::Application, {}},
        {{"--mcp-bridge=yes"}, Mode::Application, {}},
        {{"--mcp-bridge"}, Mode::Bridge, {}},
        {{"other", "--mcp-bridge", "more"}, Mode::Bridge, {}},
        {{"--data-dir", "--mcp-bridge"}, Mode::Bridge, {}},
        {{"--data-dir", "--mcp-bridge", "--data-dir", "/later"}, Mode::Bridge, {}},
        {{"--data-dir", "/d"}, Mode::Application, "/d"},
        {{"--data-dir", "rel/d"}, Mode::Application, "rel/d"},
        {{"--data-dir=/d"}, Mode::Application, "/d"},
        {{"--data-dir=-d"}, Mode::Application, "-d"},
        {{"--data-dir="}, Mode::Application, {}},
        {{"--data-dir=", "--data-dir", "/later"}, Mode::Application, {}},
        {{"/x", "--data-dir"}, Mode::Application, {}},
        {{"--data-dir", ""}, Mode::Application, {}},
        {{"--data-dir", "/first", "--data-dir", "/second"}, Mode::Application, "/first"},
        {{"--data-dir=/first", "--data-dir", "/second"}, Mode::Application, "/first"},
        {{"--data-dir", "/first", "--data-dir=/second"}, Mode::Application, "/first"},
        {{"--data-dir-x", "/d"}, Mode::Application, {}},
        {{"--mcp-bridge", "--data-dir", "/d"}, Mode::Bridge, "/d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.args));
        EXPECT_EQ(startup::mode_from_arguments(c.args), c.mode);
        auto data_dir = app::data_dir_from_arguments(c.args);
        // Presence is compared first, and the values are read only when both sides have one.
        EXPECT_EQ(data_dir.has_value(), c.data_dir.has_value());
        if (data_dir && c.data_dir) {
            EXPECT_EQ(data_dir->string(), *c.data_dir);
        }
    }
}

TEST(ChooseMode, TheProgramPrintsItsVersionLine) {
    const std::vector<std::string> command_lines[] = {
        {"--version"},
        {"-V"},
        {"--mcp-bridge", "--version"},
        {"--data-dir", "--version"},
    };
    for (const auto& args : command_lines) {
        SCOPED_TRACE(describe(args));
        std::vector<std::string> argv{(test::binary_dir() / "morvik").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto run = test::run_program(argv);
        EXPECT_EQ(run.exit_code, 0);
        // The whole of both streams is compared, so an extra log line would fail the test.
        EXPECT_EQ(run.out, "morvik 0.2.0\n");
        EXPECT_EQ(run.err, "");
    }
}
