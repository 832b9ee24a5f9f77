/*
 * Compares the ahead and behind counts of SharedAheadBehind with git_graph_ahead_behind, pair by
 * pair. One instance answers many pairs of a repository in turn, so the tests also show that what
 * it keeps from earlier questions does not distort later ones, not even after a question that
 * failed.
 */
#include "git/history/shared_ahead_behind.hpp"

#include <gtest/gtest.h>

#include <random>

#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "git/random_history_fixture.hpp"

namespace morvik::git {
namespace {

using test::GraphForm;
using test::oid_of;

// Pairs of a random history (clocks running backwards, equal times), on the graph forms libgit2
// reads levels from (a version-1 file, whole or partial) and those it ignores (git's default
// file, a split chain), answer as git_graph_ahead_behind.
TEST(SharedAheadBehind, AnswersAsLibgit2OnRandomHistories) {
    const GraphForm forms[] = {GraphForm::None, GraphForm::Version1, GraphForm::Version2,
                               GraphForm::PartialVersion1, GraphForm::SplitChain};
    for (unsigned seed = 1; seed <= 5; ++seed) {
        std::mt19937 rng(seed);
        auto history = test::random_history(rng, 50 + seed * 20);
        for (GraphForm form : forms) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", graph " << form_name(form));
            auto repo = test::TempRepo::empty();
            auto ids = make_repository(repo, history, form);
            auto opened = open_repo_at(repo.path_text());
            ASSERT_TRUE(opened.has_value());
            CommitNodes nodes(opened->get());
            // Created once per repository and kept for all 60 pairs; a new one per pair would
            // leave the sharing untested.
            SharedAheadBehind shared(nodes);
            for (int pair = 0; pair < 60; ++pair) {
                git_oid local = oid_of(ids[rng() % ids.size()]);
                // Pairs 0, 15, 30 and 45 compare a commit with itself, where both counts are 0.
                // Random picks alone would seldom give that.
                git_oid upstream = pair % 15 == 0 ? local : oid_of(ids[rng() % ids.size()]);
                std::size_t ahead = 0, behind = 0;
                // libgit2 reports through out-parameters and a return code, so the code must be 0
                // before its counts can serve as the expectation.
                ASSERT_EQ(git_graph_ahead_behind(&ahead, &behind, opened->get(), &local, &upstream), 0);
                auto answer = shared.between(local, upstream);
                ASSERT_TRUE(answer.has_value());
                EXPECT_EQ(answer->ahead, ahead) << "pair " << pair;
                EXPECT_EQ(answer->behind, behind) << "pair " << pair;
                EXPECT_EQ(shared.between(local, upstream)->ahead, ahead);  // answered again from memory
            }
        }
    }
}

TEST(SharedAheadBehind, FailsAsLibgit2WhereACommitCannotBeRead) {
    auto repo = test::TempRepo::empty();
    auto ids = test::import_history(repo, {{"A", {}, 100}, {"B", {"A"}, 200}});
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    CommitNodes nodes(opened->get());
    SharedAheadBehind shared(nodes);
    // A well-formed id of 40 hex digits that names no commit here, so the failure comes from the
    // lookup and not from parsing.
    git_oid missing = oid_of("0123456789012345678901234567890123456789");
    git_oid b = oid_of(ids["B"]);
    EXPECT_FALSE(shared.between(b, missing).has_value());
    EXPECT_TRUE(shared.between(missing, missing).has_value());  // libgit2 reads neither
    // Asked after the failure on purpose: B is one commit ahead of its parent A, and the failed
    // question about B must not have left partial counts behind.
    EXPECT_EQ(shared.between(b, oid_of(ids["A"]))->ahead, 1u);
}

}  // namespace
}  // namespace morvik::git
