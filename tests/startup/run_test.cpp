// The desktop mode of the real program: start-up under Xvfb, and its fatal ends.
#include <gtest/gtest.h>

#include "app/data_folder_lock.hpp"
#include "startup/start_refusal.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/xvfb.hpp"

namespace morvik::startup {
namespace {

std::string morvik_program() {
    return (test::binary_dir() / "morvik").string();
}

TEST(Run, WithoutADisplayTheApplicationFailsToRun) {
    test::TempDir data;
    test::RunOptions options;
    // With both variables gone the program finds neither an X nor a Wayland display, whatever the
    // machine running the tests offers.
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    const auto run = test::run_program({morvik_program(), "--data-dir", data.path().string()}, options);
    // A fatal end of the application exits with 101; the refused start further down exits with 1.
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.err.find("error while running the application: cannot open the display"), std::string::npos)
        << run.err;
}

TEST(Run, ACorruptLibraryStopsStartUpAndStaysAsItWas) {
    test::TempDir data;
    test::write_file(data / "library.json", "{\"profiles\": [");
    auto argv = test::under_xvfb({morvik_program(), "--data-dir", data.path().string()});
    // timeout goes in front of the whole Xvfb command, so a hang ends after 60 seconds rather than
    // blocking the test run.
    argv.insert(argv.begin(), {"timeout", "60"});
    const auto run = test::run_program(argv);
    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    // Stops before the parser's own reason, so only the fixed part and the file's path are
    // compared.
    const std::string fatal =
        "panic: Failed to setup app: " + (data / "library.json").string() + " is corrupt: ";
    EXPECT_NE(run.out.find(fatal), std::string::npos) << run.out;
    // The message must reach the log file as well, so logging has to be set up before the library
    // is read.
    EXPECT_NE(test::read_file(data / "logs" / "Morvik.log").find(fatal), std::string::npos);
    EXPECT_EQ(test::read_file(data / "library.json"), "{\"profiles\": [");
}

TEST(Run, AFirstStartWithAnEmptyDataFolderCreatesGitAndOpensTheWindow) {
    test::TempDir data;
    // Does not exist yet, so the program has to create it.
    const auto folder = data / "fresh";
    // The web view's data folder is made with the main window's web view, at the end of set-up;
    // the script then ends the program itself, so that nothing outlives the display.
    const std::string script =
        "\"$1\" --data-dir \"$2\" & pid=$!\n"
        "for i in $(seq 600); do [ -d \"$2/webview\" ] && break; kill -0 $pid 2>/dev/null || break; sleep "
        "0.1; done\n"
        "if kill -0 $pid 2>/dev/null; then echo 'still running with its window'; kill $pid; fi\n"
        "wait $pid\n";
    // The sh after the script becomes $0, which makes the program $1 and the folder $2. The script
    // polls up to 600 times at 0.1 seconds, about 60 seconds, and the 120-second timeout below
    // leaves room for start and stop.
    auto argv = test::under_xvfb({"sh", "-c", script, "sh", morvik_program(), folder.string()});
    argv.insert(argv.begin(), {"timeout", "120"});
    const auto run = test::run_program(argv);
    // Printed only if the program is still alive after the wait; the exit code is not checked
    // because the script kills the program.
    EXPECT_NE(run.out.find("still running with its window"), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "git"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "webview"));
    EXPECT_NE(run.out.find("[morvik_lib::diagnostics][INFO] Morvik 0.2.0 starting"), std::string::npos);
    EXPECT_EQ(run.out.find("panic"), std::string::npos) << run.out;
}

TEST(Run, ASecondProgramOnTheDataFolderStopsBeforeItTouchesItWhileTheOtherModesRun) {
    test::TempDir data;
    // The test process itself holds the lock, and held stays in scope through all three runs
    // below.
    auto held = app::lock_data_folder(data.path());
    ASSERT_TRUE(held) << held.error();
    const std::string folder = data.path().string();
    test::RunOptions options;
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.input = "";

    const auto second = test::run_program({morvik_program(), "--data-dir", folder}, options);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.err, "another Morvik is already running on the data folder " + folder + "\n");
    // Neither folder exists, which shows that the lock is tried before logging and git are set up.
    EXPECT_FALSE(std::filesystem::exists(data / "logs"));
    EXPECT_FALSE(std::filesystem::exists(data / "git"));

    const auto version = test::run_program({morvik_program(), "--data-dir", folder, "--version"}, options);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "morvik 0.2.0\n");
    const auto bridge = test::run_program({morvik_program(), "--mcp-bridge", "--data-dir", folder}, options);
    // Only the absence of the refusal is checked; how the bridge ends is left open.
    EXPECT_EQ(bridge.err.find("already running"), std::string::npos) << bridge.err;
}

TEST(Run, ARefusedStartIsShownInADialogWhereThereAreDialogs) {
    // Keeps title and message as one text, so a single comparison covers both and the number of
    // dialogs.
    struct TellingDialogs final : app::Dialogs {
        bool confirm(const std::string&, const std::string&, const std::string&) override { return false; }
        std::optional<std::string> pick_folder() override { return std::nullopt; }
        void tell(const std::string& title, const std::string& message) override {
            told.push_back(title + ": " + message);
        }
        std::vector<std::string> told;
    } dialogs;
    tell_start_refused("another Morvik is already running on the data folder /d", &dialogs);
    EXPECT_EQ(dialogs.told,
              std::vector<std::string>{
                  "Morvik didn't start: another Morvik is already running on the data folder /d"});
}

}  // namespace
}  // namespace morvik::startup
