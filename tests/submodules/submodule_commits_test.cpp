#include "submodules/submodule_commits.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "submodules/submodule_fixture.hpp"

namespace morvik::submodules {
namespace {

using test::Superproject;

std::string rev(const morvik::test::TempRepo& top, const std::string& at) {
    return top.git({"-C", "plain", "rev-parse", at}).substr(0, 40);
}

TEST(SubmoduleCommits, TagsBranchesAndTheServer) {
    Superproject fx;
    // plain was cloned: its commits are on origin; one more exists only on a local branch
    fx.in("plain", {"switch", "-q", "-c", "local"});
    fx.in("plain", {"commit", "-q", "--allow-empty", "-m", "only local"});
    fx.in("plain", {"tag", "light", "HEAD~1"});
    fx.in("plain", {"tag", "-a", "-m", "v", "annotated", "HEAD~1"});
    auto rows = list_submodule_commits(fx.top.path_text(), "plain", 200);
    ASSERT_TRUE(rows.has_value()) << rows.error();
    ASSERT_EQ(rows->size(), 4u);
    // the fixtures' commits share one time, so rows are found by id
    auto by_id = [&](const std::string& id) {
        auto it = std::find_if(rows->begin(), rows->end(),
                               [&](const SubmoduleCommit& row) { return row.id == id; });
        return it == rows->end() ? SubmoduleCommit{} : *it;
    };
    const auto newest = by_id(rev(fx.top, "HEAD"));
    EXPECT_EQ(newest.summary, "only local");
    EXPECT_FALSE(newest.on_server);
    EXPECT_EQ(newest.branches, (std::vector<std::string>{"local"}));
    const auto tagged = by_id(rev(fx.top, "HEAD~1"));
    EXPECT_TRUE(tagged.on_server);
    EXPECT_EQ(tagged.tags, (std::vector<std::string>{"annotated", "light"}));
    EXPECT_EQ(tagged.branches, (std::vector<std::string>{"local", "main"}));

    EXPECT_EQ(list_submodule_commits(fx.top.path_text(), "plain", 1)->size(), 1u);
    EXPECT_EQ(list_submodule_commits(fx.top.path_text(), "libs\\core\\vendor", 5)->size(), 1u);
}

// Only the path of a submodule row is opened: anything else is refused first.
TEST(SubmoduleCommits, APathThatIsNoSubmoduleIsRefused) {
    Superproject fx;
    for (const std::string& sub : std::vector<std::string>{"..", "../" + fx.plain.path().filename().string(),
                                                           "libs", "", fx.plain.path_text()})
        EXPECT_EQ(list_submodule_commits(fx.top.path_text(), sub, 5).error(), "no submodule at " + sub);
    EXPECT_EQ(list_submodule_commits("", "plain", 5).error(), "path must not be empty");
}

}  // namespace
}  // namespace morvik::submodules
