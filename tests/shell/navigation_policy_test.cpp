// What the web view does with navigations and new-window requests.
#include "shell/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace morvik::shell {
namespace {

TEST(NavigationPolicy, LinksMeantForOutsideOpenWithTheDefaultApplication) {
    std::vector<std::string> asked;
    const app::WindowFilters filters{[&](const std::string& a) {
                                         asked.push_back("navigate " + a);
                                         return a.starts_with("morvik:");
                                     },
                                     [&](const std::string& a) {
                                         asked.push_back("window " + a);
                                         return false;
                                     }};
    using K = RequestKind;
    using D = NavigationDecision;
    const struct {
        const char* name;
        NavigationRequest request;
        D decision;
    } cases[] = {
        {"blank target, https", {K::NewWindow, "https://example.com/", true, 1}, D::OpenOutside},
        {"blank target, mailto", {K::NewWindow, "mailto:me@example.com", true, 1}, D::OpenOutside},
        {"blank target, tel", {K::NewWindow, "TEL:+4912345", true, 1}, D::OpenOutside},
        {"ctrl click", {K::Navigation, "http://example.com/", true, 1, true}, D::OpenOutside},
        {"shift click", {K::Navigation, "https://example.com/", true, 1, false, true}, D::OpenOutside},
        {"ctrl click with alt",
         {K::Navigation, "https://example.com/", true, 1, true, false, false, true},
         D::Refuse},
        {"blank target with meta",
         {K::NewWindow, "https://example.com/", true, 1, false, false, true},
         D::Refuse},
        {"middle button", {K::NewWindow, "https://example.com/", true, 2}, D::Refuse},
        {"blank target, ftp", {K::NewWindow, "ftp://example.com/", true, 1}, D::Refuse},
        {"window.open", {K::NewWindow, "https://example.com/", false, 0}, D::Refuse},
        {"plain click away", {K::Navigation, "https://example.com/", true, 1}, D::Refuse},
        {"own page", {K::Navigation, "morvik://localhost/index.html", false, 0}, D::Load},
        {"ctrl click on an own page", {K::Navigation, "morvik://localhost/x", true, 1, true}, D::Load},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decide_navigation(c.request, filters), c.decision);
    }
    // The opener's links are never put to the filters, so they are not logged as refused.
    EXPECT_EQ(std::ranges::count_if(asked, [](const std::string& a) { return a.starts_with("window"); }), 4);
}

}  // namespace
}  // namespace morvik::shell
