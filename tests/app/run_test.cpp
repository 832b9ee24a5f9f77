// The desktop mode of the real program: start-up under Xvfb, and its fatal ends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/child_process.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace morvik::app {
namespace {

std::string morvik_program() { return (test::binary_dir() / "morvik").string(); }

TEST(Run, WithoutADisplayTheApplicationFailsToRun) {
    test::TempDir data;
    test::RunOptions options;
    // Both are removed, so neither an X11 nor a Wayland display is named to the program.
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    const auto run = test::run_program({morvik_program(), "--data-dir", data.path().string()}, options);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.err.find("error while running the application: cannot open the display"), std::string::npos)
        << run.err;
}

TEST(Run, ACorruptLibraryStopsStartUpAndStaysAsItWas) {
    test::TempDir data;
    // Cut off inside the array, so the text can't be read as JSON.
    test::write_file(data / "library.json", "{\"profiles\": [");
    // A program that starts up after all would keep its window open. timeout ends it after 60
    // seconds with exit code 124, which fails the check for 101.
    const auto run = test::run_program(
        {"timeout", "60", "xvfb-run", "-a", morvik_program(), "--data-dir", data.path().string()});
    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    const std::string fatal =
        "panic: Failed to setup app: " + (data / "library.json").string() + " is corrupt: ";
    EXPECT_NE(run.out.find(fatal), std::string::npos) << run.out;
    EXPECT_NE(test::read_file(data / "logs" / "Morvik.log").find(fatal), std::string::npos);
    // Start-up must not replace a library it can't read, or the user would lose what could still
    // be repaired.
    EXPECT_EQ(test::read_file(data / "library.json"), "{\"profiles\": [");
}

TEST(Run, AFirstStartWithAnEmptyDataFolderCreatesGitAndOpensTheWindow) {
    test::TempDir data;
    const auto folder = data / "fresh";
    // The output goes beside the fresh folder, not into it, so the program starts without a data
    // folder of its own.
    test::ChildProcess program({"xvfb-run", "-a", morvik_program(), "--data-dir", folder.string()}, data / "out.log");
    // The wait ends with the folder, the program's exit or the deadline, whichever is first. The
    // checks below tell them apart: has_ended() shows an early exit, and a missing webview folder
    // shows that time ran out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The web view's data folder is made with the main window's web view, at the end of set-up.
    while (!std::filesystem::exists(folder / "webview") && !program.has_ended() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(program.has_ended()) << program.log();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "git")) << program.log();
    EXPECT_TRUE(std::filesystem::exists(folder / "webview")) << program.log();
    EXPECT_NE(program.log().find("[morvik_lib::diagnostics][INFO] Morvik 0.2.0 starting"), std::string::npos);
    EXPECT_EQ(program.log().find("panic"), std::string::npos) << program.log();
}

}  // namespace
}  // namespace morvik::app
