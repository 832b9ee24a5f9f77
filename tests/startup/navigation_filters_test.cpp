// The main window's filters: the app's own addresses load, everything else is refused and logged.
#include "startup/navigation_filters.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

#include "core/logging.hpp"
#include "support/temp_dir.hpp"

namespace morvik::startup {
namespace {

TEST(NavigationFilters, OnlyTheAppsOwnAddressesLoadAndRefusalsAreLogged) {
    test::TempDir logs;
    // Logging goes to the temporary folder before the first refusal, so that Morvik.log holds the
    // lines this test causes.
    ASSERT_TRUE(configure_logging(logs.path()));
    const struct {
        const char* address;
        bool loads;
    } cases[] = {
        {"morvik://localhost/index.html", true},
        {"MORVIK://localhost/", true},
        {"morvik://LOCALHOST/index.html#/repo/1", true},
        {"morvik://localhost", true},
        {"about:blank", true},
        // Only the app's own origin: another program on this machine, or another host, is not it.
        {"http://localhost/index.html", false},
        {"https://LOCALHOST:8443/x", false},
        {"http://localhost:1420/", false},
        {"morvik://localhost:8080/index.html", false},
        {"morvik://evil.example/index.html", false},
        {"morvik://localhost.evil.example/", false},
        {"morvik://user@localhost/", false},
        {"https://example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://localhost@example.com/", false},
        {"file:///etc/passwd", false},
        {"data:text/html,hi", false},
        {"javascript:alert(1)", false},
    };
    // Collected in call order, since the log is compared as one text at the end.
    std::string expected_lines;
    for (const auto& c : cases) {
        // The result is true when the address may load. Only refused ones add an expected line, so
        // an accepted address that was logged would break the comparison below.
        EXPECT_EQ(refuse_navigation(c.address), c.loads) << c.address;
        if (!c.loads)
            expected_lines +=
                fmt::format("[morvik_lib][WARN] Refused a navigation away from the app: {}\n", c.address);
    }
    // New windows are refused even for the app's own address, which the table lets load as a
    // navigation.
    EXPECT_FALSE(refuse_new_window("https://example.org/new"));
    EXPECT_FALSE(refuse_new_window("morvik://localhost/index.html"));
    expected_lines += "[morvik_lib][WARN] Refused a new window: https://example.org/new\n";
    expected_lines += "[morvik_lib][WARN] Refused a new window: morvik://localhost/index.html\n";

    // The lines without their time stamps.
    std::string logged;
    std::istringstream lines{test::read_file(logs.path() / "Morvik.log")};
    // Each line is cut from its [morvik_lib] tag on. A line without the tag makes find give npos
    // and substr throw std::out_of_range, so a foreign line fails the test too.
    for (std::string line; std::getline(lines, line);)
        logged += line.substr(line.find("[morvik_lib]")) + "\n";
    EXPECT_EQ(logged, expected_lines);
}

}  // namespace
}  // namespace morvik::startup
