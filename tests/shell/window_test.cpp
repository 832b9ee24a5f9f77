// The real window under Xvfb: the probe program runs the shell and the set-up step with the test
// page, which calls commands, listens to events and tries what the shell must refuse.
#include <gtest/gtest.h>

#include <optional>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "shell/main_window.hpp"
#include "source_dir.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/xvfb.hpp"

namespace morvik::shell {
namespace {

struct ProbeRun {
    test::ProgramRun run;
    json::Value report;
};

ProbeRun run_probe(const std::filesystem::path& data_folder) {
    ProbeRun probe;
    auto argv = test::under_xvfb(
        {(test::binary_dir() / "morvik-shell-probe").string(), "--data-dir", data_folder.string()});
    argv.insert(argv.begin(), {"timeout", "120"});
    probe.run = test::run_program(argv);
    const std::string marker = "probe report: ";
    const auto at = probe.run.out.find(marker);
    if (at == std::string::npos) return probe;
    const auto end = probe.run.out.find('\n', at);
    auto report = json::parse_json(probe.run.out.substr(at + marker.size(), end - at - marker.size()));
    if (report) probe.report = json::without_positions(*report);
    return probe;
}

std::string text_at(const json::Value& record, std::string_view key) {
    const auto* value = record.find(key);
    return value ? json::write_json(*value, json::Layout::Compact) : "(absent)";
}

std::string error_of(const json::Value& report, std::string_view key) {
    const auto* settled = report.find(key);
    if (!settled || !settled->find("error")) return "(no error)";
    return settled->find("error")->text;
}

TEST(Window, ItsBackgroundIsTheFrontEndsDefaultBackground) {
    const std::string tokens =
        test::read_file(std::filesystem::path(MORVIK_SOURCE_DIR) / "ui/src/styles/tokens.css");
    const std::string first = "--color-bg: ";
    const auto at = tokens.find(first);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(tokens.substr(at + first.size(), 7), page_background);
}

// The real program on `data` and the sampler on one display: the sampler waits for the window to
// map and watches its first seconds.
json::Value first_frames(const std::filesystem::path& data) {
    const std::string script =
        "\"$1\" --data-dir \"$3\" >/dev/null 2>&1 & program=$!; \"$2\" 3; status=$?; "
        "kill $program; wait $program; exit $status";
    auto argv = test::under_xvfb({"sh", "-c", script, "sh", (test::binary_dir() / "morvik").string(),
                                  (test::binary_dir() / "morvik-first-frames").string(), data.string()});
    argv.insert(argv.begin(), {"timeout", "120"});
    const auto run = test::run_program(argv);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::string marker = "first frames: ";
    const auto at = run.out.find(marker);
    if (at == std::string::npos) return json::Value::null();
    auto report =
        json::parse_json(run.out.substr(at + marker.size(), run.out.find('\n', at) - at - marker.size()));
    return report ? json::without_positions(*report) : json::Value::null();
}

// A fresh data folder: the dark theme, the default.
TEST(Window, ItsFirstPaintedFramesAreDarkInTheDarkTheme) {
    test::TempDir data;
    const auto frames = first_frames(data.path());
    ASSERT_TRUE(frames.is_object());
    EXPECT_GT(frames.find("frames")->unsigned_number, 10u);
    EXPECT_EQ(text_at(frames, "light"), "0");
}

// The page's light theme kept from the last run: the window is painted light before the page's
// first frame (this page, on a fresh web view store, then shows its default dark theme).
TEST(Window, ItsFramesBeforeThePageAreLightWhenTheLightThemeWasKept) {
    test::TempDir data;
    ASSERT_TRUE(store_start_theme(data.path(), "light").has_value());
    const auto frames = first_frames(data.path());
    ASSERT_TRUE(frames.is_object());
    EXPECT_GT(frames.find("light")->unsigned_number, 0u) << text_at(frames, "frames");
}

TEST(Window, ServesThePageAndCarriesCommandsAndEventsBothWays) {
    test::TempDir data;
    const auto probe = run_probe(data.path());
    ASSERT_EQ(probe.run.exit_code, 0) << probe.run.out << probe.run.err;
    const auto& report = probe.report;
    ASSERT_TRUE(report.is_object()) << probe.run.out;
    EXPECT_EQ(text_at(report, "failure"), "(absent)");

    EXPECT_EQ(text_at(report, "title"), R"("Probe")");
    // The entry's inner size, and its minimum when asked for less.
    EXPECT_EQ(text_at(report, "size"), "[1280,800]");
    EXPECT_EQ(text_at(report, "resized"), "[900,600]");
    // The page's own background from the first frame, not the web view's light grey.
    EXPECT_EQ(text_at(report, "background"), R"("#1e1e2e")");
    EXPECT_EQ(text_at(report, "address"), R"("morvik://localhost/index.html")");
    const std::string sent = R"({"text":"hello — \"quoted\" </script>"})";
    EXPECT_EQ(text_at(*report.find("reply"), "echo"), sent);
    EXPECT_EQ(text_at(*report.find("event"), "event"), R"("probe-echoed")");
    EXPECT_EQ(text_at(*report.find("event"), "payload"), sent);
    EXPECT_EQ(report.find("event")->find("id")->kind, json::Kind::Unsigned);

    // 200 events from a worker thread, all of them, in emission order.
    std::string expected_burst = "[";
    for (int i = 0; i < 200; ++i) expected_burst += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(text_at(report, "burst"), expected_burst + "]");

    const auto& app_info = *report.find("app_info");
    EXPECT_EQ(text_at(*app_info.find("value"), "name"), R"("Morvik")");
    EXPECT_EQ(app_info.find("value")->find("data_dir")->text, data.path().string());
    EXPECT_EQ(text_at(*report.find("bytes")->find("value"), "text"), R"("{\"bytes\":3}")");
    EXPECT_EQ(text_at(*report.find("toggle_devtools"), "ok"), "true");
    EXPECT_EQ(text_at(*report.find("write_text"), "ok"), "true");
    EXPECT_EQ(text_at(*report.find("unlisten"), "ok"), "true");
}

TEST(Window, RefusesWhatThePageMayNotDoAndLogsTheFilters) {
    test::TempDir data;
    const auto probe = run_probe(data.path());
    ASSERT_EQ(probe.run.exit_code, 0) << probe.run.out << probe.run.err;
    const auto& report = probe.report;
    ASSERT_TRUE(report.is_object()) << probe.run.out;

    EXPECT_EQ(error_of(report, "unknown"), "Command no_such_command not found");
    EXPECT_EQ(error_of(report, "open_url"), "plugin:opener|open_url not allowed for window main");
    EXPECT_EQ(error_of(report, "read_text"),
              "plugin:clipboard-manager|read_text not allowed for window main");
    EXPECT_EQ(error_of(report, "ask"), "plugin:dialog|ask not allowed for window main");
    EXPECT_EQ(error_of(report, "message"), "plugin:dialog|message is not available in this window shell");
    EXPECT_EQ(error_of(report, "missing_text"),
              "invalid args `text` for command `plugin:clipboard-manager|write_text`: command "
              "plugin:clipboard-manager|write_text missing required key text");

    // The page's policy: no inline script, style attributes and data: images work, no network.
    EXPECT_EQ(text_at(report, "inline_script_ran"), "false");
    EXPECT_EQ(text_at(report, "style_width"), "123");
    EXPECT_EQ(text_at(report, "data_image"), "true");
    EXPECT_EQ(text_at(report, "outside_fetch"), R"("failed")");
    EXPECT_EQ(text_at(report, "window_open"), "true");

    const auto& out = probe.run.out;
    for (const auto* line :
         {"[morvik_lib][WARN] Refused a new window: https://example.org/new-window",
          "[morvik_lib][WARN] Refused a navigation away from the app: https://example.net/plain-click",
          "[morvik_lib][WARN] Refused a navigation away from the app: https://example.com/away",
          "opened outside: https://example.net/blank-target", "opened outside: mailto:someone@example.net",
          "probe done: {\"address\":\"morvik://localhost/index.html\"}"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Links the opener takes are not refusals.
    EXPECT_EQ(out.find("Refused a new window: https://example.net/blank-target"), std::string::npos);
}

TEST(Window, LocalStorageIsKeptInTheDataFolderBetweenRuns) {
    test::TempDir data;
    const auto first = run_probe(data.path());
    ASSERT_EQ(first.run.exit_code, 0) << first.run.out << first.run.err;
    EXPECT_EQ(text_at(first.report, "stored_before"), "null");
    EXPECT_EQ(text_at(first.report, "local_storage"), R"("kept")");
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "webview"));

    const auto second = run_probe(data.path());
    ASSERT_EQ(second.run.exit_code, 0) << second.run.out << second.run.err;
    EXPECT_EQ(text_at(second.report, "stored_before"), R"("kept")");
}

}  // namespace
}  // namespace morvik::shell
