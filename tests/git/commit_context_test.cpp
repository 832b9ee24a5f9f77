/*
 * Checks how a commit is placed among the branches: those whose first-parent line it lies on, the
 * merges that brought it into others, and those that hold it at all. Each test builds its own
 * small history with fixed refs, asks for the context of one commit and compares whole lists of
 * labels. The order of labels therefore counts: local branches come before remote ones. Tags and
 * the remote's HEAD are set up as well, yet appear in no expected list.
 */
#include "git/commit_context.hpp"

#include <gtest/gtest.h>

#include "history_fixture.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// A failure is recorded without ending the test, and an empty context is handed back so that the
// caller can go on with its comparisons.
CommitContext context_of(const TempRepo& repo, const std::string& id) {
    auto context = commit_context(repo.path_text(), id);
    EXPECT_TRUE(context.has_value()) << context.error();
    return context.value_or(CommitContext{});
}

RefLabel local(const std::string& name) { return {name, RefKind::Local}; }
RefLabel remote(const std::string& name) { return {name, RefKind::Remote}; }

using Labels = std::vector<RefLabel>;

// main: A - B - M - N, where M merges feature (A - F1 - F2) in; origin/main sits at M.
struct MergedFeature {
    // repo has to stay declared before ids: members are initialised in that order, and the import
    // writes into the repository.
    TempRepo repo = TempRepo::empty();
    // The order of M's parents matters. B comes first, so main's first-parent line is N, M, B, A,
    // while F2 and F1 are reached through the second parent.
    std::map<std::string, std::string> ids = test::import_history(repo, {{"A", {}, 100},
                                                                         {"B", {"A"}, 200},
                                                                         {"F1", {"A"}, 300},
                                                                         {"F2", {"F1"}, 400},
                                                                         {"M", {"B", "F2"}, 500},
                                                                         {"N", {"M"}, 600}});
    MergedFeature() {
        // The refs are written directly, without a checkout, and only once the ids are known.
        repo.git({"update-ref", "refs/heads/main", ids["N"]});
        repo.git({"update-ref", "refs/heads/feature", ids["F2"]});
        repo.git({"update-ref", "refs/remotes/origin/main", ids["M"]});
        repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
        repo.git({"tag", "v1", ids["F1"]});
    }
};

TEST(CommitContext, TheTipOfABranchIsOnItsLine) {
    MergedFeature h;
    auto context = context_of(h.repo, h.ids["N"]);
    EXPECT_EQ(context.on_line_of, Labels{local("main")});
    EXPECT_TRUE(context.merged.empty());
    EXPECT_EQ(context.contained_in, Labels{local("main")});

    // The merge commit lies on the line itself, so it counts as part of main and not as merged
    // into it. origin/main, which ends at M, now joins the labels.
    auto at_merge = context_of(h.repo, h.ids["M"]);
    EXPECT_EQ(at_merge.on_line_of, (Labels{local("main"), remote("origin/main")}));
    EXPECT_EQ(at_merge.contained_in, (Labels{local("main"), remote("origin/main")}));
}

TEST(CommitContext, AFeatureCommitCameIntoMainThroughItsMerge) {
    MergedFeature h;
    for (const char* name : {"F1", "F2"}) {
        SCOPED_TRACE(name);
        auto context = context_of(h.repo, h.ids[name]);
        // main holds F1 and F2 too, but only by way of M's second parent, so it is missing here
        // and shows up under the merge instead.
        EXPECT_EQ(context.on_line_of, Labels{local("feature")});
        ASSERT_EQ(context.merged.size(), 1u);  // one entry, reached from main and from origin/main
        const MergeLink& link = context.merged[0];
        EXPECT_EQ(link.merge, h.ids["M"]);
        EXPECT_EQ(link.short_id, h.ids["M"].substr(0, 7));
        EXPECT_EQ(link.summary, "M");
        EXPECT_EQ(link.into, (Labels{local("main"), remote("origin/main")}));
        EXPECT_EQ(context.contained_in, (Labels{local("feature"), local("main"), remote("origin/main")}));
    }
}

TEST(CommitContext, AnOldCommitOfTheFirstParentLineIsOnEveryBranchThatHoldsItSo) {
    MergedFeature h;
    auto context = context_of(h.repo, h.ids["A"]);
    // F1's first parent is A, so feature's line runs F2, F1, A and shares this commit with main's.
    // With each branch reaching it by first parents, no merge is reported.
    EXPECT_EQ(context.on_line_of, (Labels{local("feature"), local("main"), remote("origin/main")}));
    EXPECT_TRUE(context.merged.empty());
    // An abbreviated id of eight characters is enough to name the commit.
    auto b = context_of(h.repo, h.ids["B"].substr(0, 8));
    EXPECT_EQ(b.on_line_of, (Labels{local("main"), remote("origin/main")}));
    EXPECT_EQ(b.contained_in, (Labels{local("main"), remote("origin/main")}));
}

TEST(CommitContext, ACommitOnNoBranchHasAnEmptyContext) {
    MergedFeature h;
    // L grows from A but no branch leads to it. Its tag is a ref that holds it, and the context
    // stays empty all the same.
    auto lone = test::import_history(h.repo, {{"L", {h.ids["A"]}, 700}});
    h.repo.git({"tag", "lonely", lone["L"]});
    auto context = context_of(h.repo, lone["L"]);
    EXPECT_TRUE(context.on_line_of.empty());
    EXPECT_TRUE(context.merged.empty());
    EXPECT_TRUE(context.contained_in.empty());
}

TEST(CommitContext, RefusesAnIdThatNamesNoCommit) {
    MergedFeature h;
    // The first id is not hexadecimal; the second is well formed but belongs to no object. Both
    // get the same answer.
    EXPECT_EQ(commit_context(h.repo.path_text(), "xyz1").error(), "no such commit");
    EXPECT_EQ(commit_context(h.repo.path_text(), std::string(40, 'f')).error(), "no such commit");
}

}  // namespace
}  // namespace morvik::git
