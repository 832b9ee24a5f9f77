#include "git/history/capped_walk.hpp"

#include <gtest/gtest.h>

#include <random>

#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "git/random_history_fixture.hpp"

namespace morvik::git {
namespace {

std::uint64_t walk_count(git_repository* repo, const git_oid& tip, std::uint64_t cap) {
    git_revwalk* raw = nullptr;
    EXPECT_EQ(git_revwalk_new(&raw, repo), 0);
    Revwalk walk{raw};
    EXPECT_EQ(git_revwalk_push(walk.get(), &tip), 0);
    return count_walk_steps(walk.get(), cap);
}

// Every commit of random histories (several roots, merges, octopus merges) as a tip, one set of
// nodes for all of them, in graph forms that hold all, part or none of the history: the count a
// libgit2 walk from the tip gives, at caps below and above the history's size.
TEST(CappedReach, CountsAsAWalkThatHidesNothing) {
    using test::GraphForm;
    for (GraphForm form : {GraphForm::None, GraphForm::Version2, GraphForm::PartialVersion1}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", graph " << test::form_name(form));
            std::mt19937 rng(seed);
            auto history = test::random_history(rng, 80);
            auto folder = test::TempRepo::bare();
            auto ids = make_repository(folder, history, form);
            auto repo = open_repo_at(folder.path_text());
            ASSERT_TRUE(repo);
            CommitNodes nodes(repo->get());
            CappedReach reach(nodes);
            for (const auto& text : ids) {
                git_oid tip = test::oid_of(text);
                for (std::uint64_t cap : {1u, 7u, 1000u})
                    EXPECT_EQ(reach.count(tip, cap), walk_count(repo->get(), tip, cap))
                        << text << " cap " << cap;
            }
        }
    }
}

TEST(CappedReach, SaysNothingWhereACommitCannotBeRead) {
    auto folder = test::TempRepo::with_commits(1);
    auto repo = open_repo_at(folder.path_text());
    ASSERT_TRUE(repo);
    CommitNodes nodes(repo->get());
    CappedReach reach(nodes);
    EXPECT_EQ(reach.count(test::oid_of("1111111111111111111111111111111111111111"), 1000), std::nullopt);
}

}  // namespace
}  // namespace morvik::git
