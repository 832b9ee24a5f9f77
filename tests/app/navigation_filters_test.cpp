// The main window's filters: the app's own addresses load, everything else is refused and logged.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/navigation_filters.hpp"
#include "core/logging.hpp"
#include "support/temp_dir.hpp"

namespace morvik::app {
namespace {

TEST(NavigationFilters, OnlyTheAppsOwnAddressesLoadAndRefusalsAreLogged) {
    test::TempDir logs;
    ASSERT_TRUE(configure_logging(logs.path()));
    const struct {
        const char* address;
        bool loads;
    } cases[] = {
        {"morvik://localhost/index.html", true},
        {"MORVIK://localhost/", true},
        {"http://localhost/index.html", true},
        {"https://LOCALHOST:8443/x", true},
        {"about:blank", true},
        {"https://example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://localhost@example.com/", false},
        {"file:///etc/passwd", false},
        {"data:text/html,hi", false},
        {"javascript:alert(1)", false},
    };
    std::string expected_lines;
    for (const auto& c : cases) {
        // Despite its name, refuse_navigation returns true for an address that may load, so its
        // result compares directly with loads.
        EXPECT_EQ(refuse_navigation(c.address), c.loads) << c.address;
        if (!c.loads) expected_lines += fmt::format("[morvik_lib][WARN] Refused a navigation away from the app: {}\n", c.address);
    }
    EXPECT_FALSE(refuse_new_window("https://example.org/new"));
    // A new window is refused even for an address that the main window may load.
    EXPECT_FALSE(refuse_new_window("morvik://localhost/index.html"));
    expected_lines += "[morvik_lib][WARN] Refused a new window: https://example.org/new\n";
    expected_lines += "[morvik_lib][WARN] Refused a new window: morvik://localhost/index.html\n";

    // The lines without their time stamps.
    std::string logged;
    std::istringstream lines{test::read_file(logs.path() / "Morvik.log")};
    // Cuts each line at its tag. A line without the tag makes find return npos and substr throw,
    // which fails the test.
    for (std::string line; std::getline(lines, line);) logged += line.substr(line.find("[morvik_lib]")) + "\n";
    // Comparing the whole log also shows that the addresses that load leave no line.
    EXPECT_EQ(logged, expected_lines);
}

}  // namespace
}  // namespace morvik::app
