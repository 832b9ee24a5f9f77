/*
 * Checks which remote branch default_branch_of names for a remote as its references change. One
 * clone goes through a row of git commands, and after each the repository is opened again and
 * asked.
 */
#include "git/references/default_branch.hpp"

#include <gtest/gtest.h>

#include "git/clone_fixture.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

using test::Clone;

TEST(DefaultBranchOf, FollowsTheRemotesHeadElseMainElseMaster) {
    Clone clone;
    // Master and trunk stand beside main from the start. Trunk is never deleted, so the last case
    // also shows that a branch of another name is not picked.
    clone.git({"update-ref", "refs/remotes/origin/master", "HEAD"});
    clone.git({"update-ref", "refs/remotes/origin/trunk", "HEAD"});
    const struct {
        std::string step;
        std::vector<std::string> git;
        std::optional<std::string> expected;
    } cases[] = {
        {"head at trunk",
         {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/trunk"},
         "origin/trunk"},
        {"head at a pruned branch",
         {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/pruned"},
         "origin/pruned"},
        {"head not symbolic",
         {"update-ref", "--no-deref", "refs/remotes/origin/HEAD", "HEAD"},
         "origin/main"},
        {"no head", {"update-ref", "-d", "refs/remotes/origin/HEAD"}, "origin/main"},
        {"only master", {"update-ref", "-d", "refs/remotes/origin/main"}, "origin/master"},
        {"neither", {"update-ref", "-d", "refs/remotes/origin/master"}, std::nullopt},
    };
    // The steps build on each other and must keep their order: "only master" relies on HEAD being
    // gone already, and "neither" on main being gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        clone.git(c.git);
        auto repo = open_repo_at(clone.path());
        ASSERT_TRUE(repo.has_value()) << repo.error();
        EXPECT_EQ(default_branch_of(repo->get(), "origin"), c.expected);
        EXPECT_EQ(default_branch_of(repo->get(), "elsewhere"), std::nullopt);
    }
}

}  // namespace
}  // namespace morvik::git
