/*
 * Builds real temporary repositories and asks preview_merge what merging one revision into another
 * would do, without doing the merge. Answers are compared with hand-written expectations and with
 * what git merge-tree and git rev-list report for the same two revisions. An answer is either a
 * variant of the possible outcomes or an error text for a merge that would be refused. A target of
 * nullopt stands for the checked-out branch, so which branch is checked out when the preview runs
 * decides the result.
 */
#include "git/changes/merge_preview.hpp"

#include <gtest/gtest.h>

#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// main and four branches off it: ahead (strictly ahead of main), apart (other files), clash (the
// same line as main's own change) and behind (an ancestor of main).
TempRepo branch_pairs() {
    auto repo = TempRepo::with_commits(1);
    repo.write("shared.txt", "one\ntwo\nthree\n");
    repo.commit_all("base");
    // Made before main's last commit, so behind stays at the base commit: one commit behind main
    // and two behind ahead.
    repo.git({"branch", "behind"});
    repo.git({"checkout", "-q", "-b", "ahead"});
    repo.write("ahead.txt", "a\n");
    repo.commit_all("ahead 1");
    repo.write("ahead.txt", "a\nb\n");
    repo.commit_all("ahead 2");
    // main still points at the base commit here. Its own commit comes last, so by the end ahead,
    // apart and clash have all diverged from it, and merging any of them into main can't be a
    // fast-forward.
    repo.git({"checkout", "-q", "-b", "apart", "main"});
    repo.write("apart.txt", "apart\n");
    repo.commit_all("apart");
    repo.git({"checkout", "-q", "-b", "clash", "main"});
    repo.write("shared.txt", "one\nclash\nthree\n");
    // A second kind of conflict: this file isn't in the base, so both sides add it with different
    // text, while shared.txt is edited on both sides.
    repo.write("z-clash.txt", "clash\n");
    repo.commit_all("clash");
    repo.git({"checkout", "-q", "main"});
    repo.write("shared.txt", "one\nmain\nthree\n");
    repo.write("z-clash.txt", "main\n");
    repo.write("main.txt", "main\n");
    repo.commit_all("main moves on");
    return repo;
}

// Whether git's own in-memory merge conflicts.
bool git_says_conflict(const TempRepo& repo, const std::string& ours, const std::string& theirs) {
    test::RunOptions options;
    options.cwd = repo.path();
    auto run = test::run_program({"git", "merge-tree", "--write-tree", ours, theirs}, options);
    // Exit code 0 is a clean merge and 1 a conflicted one. Any other code means that git itself
    // failed, which would otherwise pass for "no conflict".
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.err;
    return run.exit_code == 1;
}

std::uint64_t rev_count(const TempRepo& repo, const std::string& range) {
    return std::stoull(repo.git({"rev-list", "--count", range}));
}

TEST(MergePreview, SaysConflictExactlyWhereGitMergeTreeDoes) {
    auto repo = branch_pairs();
    const struct {
        std::optional<std::string> target;
        std::string source;
        MergePreview expected;
    } cases[] = {
        {std::nullopt, "main", MergeUpToDate{}},
        {std::nullopt, "behind", MergeUpToDate{}},
        {"ahead", "ahead~1", MergeUpToDate{}},
        {"behind", "main", MergeFastForward{1}},
        {"behind", "ahead", MergeFastForward{2}},
        {std::nullopt, "apart", MergeCommitNeeded{1}},
        {"apart", "ahead", MergeCommitNeeded{2}},
        {std::nullopt, "clash", MergeConflicts{1, {"shared.txt", "z-clash.txt"}}},
        {"main", "clash~0", MergeConflicts{1, {"shared.txt", "z-clash.txt"}}},
    };
    for (const auto& c : cases) {
        // git has to be given a name, so nullopt is spelled out as main, the branch that
        // branch_pairs leaves checked out.
        std::string target = c.target.value_or("main");
        SCOPED_TRACE(target + " <- " + c.source);
        auto preview = preview_merge(repo.path_text(), c.target, c.source);
        ASSERT_TRUE(preview.has_value()) << preview.error();
        EXPECT_EQ(*preview, c.expected);
        EXPECT_EQ(std::holds_alternative<MergeConflicts>(*preview),
                  git_says_conflict(repo, target, c.source));
        auto commits = std::visit(
            [](const auto& p) -> std::uint64_t {
                // MergeUpToDate has no commits member, so it falls through to 0; the other
                // outcomes give their own count.
                if constexpr (requires { p.commits; }) return p.commits;
                return 0;
            },
            *preview);
        // The range counts commits that the source has and the target lacks: behind..ahead gives 2
        // and main..clash gives 1.
        EXPECT_EQ(commits, std::holds_alternative<MergeUpToDate>(*preview)
                               ? 0
                               : rev_count(repo, target + ".." + c.source));
    }
}

TEST(MergePreview, RefusesAConflictIntoABranchNotCheckedOut) {
    auto repo = branch_pairs();
    // With main no longer checked out, the conflict comes back as an error, where the same pair is
    // a MergeConflicts value while main is checked out.
    repo.git({"checkout", "-q", "apart"});
    ASSERT_TRUE(git_says_conflict(repo, "main", "clash"));
    EXPECT_EQ(
        preview_merge(repo.path_text(), "main", "clash").error(),
        "merging clash into main would conflict in shared.txt, z-clash.txt: check out main and merge there "
        "to resolve them. Nothing changed.");
}

TEST(MergePreview, PassesTheChecksOfTheMergeOn) {
    auto repo = branch_pairs();
    auto linked = repo.path().parent_path() / "linked";
    // Checks out apart in a second worktree, which is enough to refuse it as a target.
    repo.git({"worktree", "add", "-q", linked.string(), "apart"});
    EXPECT_EQ(preview_merge(repo.path_text(), "apart", "main").error(),
              "apart is checked out in another worktree, " + linked.string() + ": merge there");
    EXPECT_EQ(preview_merge(repo.path_text(), "nope", "main").error(), "no such branch: nope");
    EXPECT_EQ(preview_merge(repo.path_text(), std::nullopt, "nope").error(),
              "no such branch or commit: nope");
    repo.git({"checkout", "-q", "--detach", "main"});
    EXPECT_EQ(preview_merge(repo.path_text(), std::nullopt, "ahead").error(),
              "HEAD is detached: check out the branch to merge into first");
    repo.git({"checkout", "-q", "main"});
    // The conflict makes git exit with an error, which the helper throws, and leaves the merge
    // unfinished. That state is what the next preview must notice, so this step comes after those
    // that need an idle repository.
    EXPECT_THROW(repo.git({"merge", "-q", "clash"}), std::exception);
    EXPECT_EQ(preview_merge(repo.path_text(), std::nullopt, "apart").error(),
              "another operation (merge, rebase, …) is in progress");
    EXPECT_EQ(preview_merge(TempRepo::empty().path_text(), std::nullopt, "x").error(),
              "this repository has no commits yet");
}

}  // namespace
}  // namespace morvik::git
