/*
 * Checks sort_history against libgit2's own revision walk, which serves as the reference for the
 * same repository and start points. Random histories are written once per commit-graph form,
 * sorted, and compared by order and by parents; then they are sorted again with an earlier,
 * smaller order to reuse. A second test pins how ties between start points are broken when every
 * commit has the same time. Ids are compared as text throughout.
 */
#include "git/history/history_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/history/log_history.hpp"
#include "git/history_fixture.hpp"
#include "git/opening/open_repo.hpp"
#include "git/random_history_fixture.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::FixtureCommit;
using test::GraphForm;
using test::random_history;
using test::RandomHistory;
using test::TempRepo;

// The start points are pushed in the order given, since that order can decide between commits of
// equal time. The walk is owned by its handle from creation on, and the loop ends at the first
// nonzero code, GIT_ITEROVER when the walk is done.
std::vector<git_oid> libgit2_walk(git_repository* repo, const std::vector<git_oid>& pushes) {
    git_revwalk* raw = nullptr;
    EXPECT_EQ(git_revwalk_new(&raw, repo), 0);
    Revwalk walk{raw};
    git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    for (const git_oid& id : pushes) EXPECT_EQ(git_revwalk_push(walk.get(), &id), 0);
    std::vector<git_oid> order;
    for (git_oid id; git_revwalk_next(&id, walk.get()) == 0;) order.push_back(id);
    return order;
}

// git_oid is a plain C struct without operator==, and hashes as text also make a failed comparison
// readable.
std::vector<std::string> texts(const std::vector<git_oid>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) out.push_back(oid_text(id));
    return out;
}

// The order stores parents as positions in its own ids, so they are turned back into ids before
// comparing. The vectors compare element by element, so the sequence of parents counts too: a
// merge with its first and second parent swapped fails.
void expect_parents_match(git_repository* repo, const HistoryOrder& order) {
    for (std::uint32_t i = 0; i < order.ids.size(); ++i) {
        auto commit = lookup_commit(repo, order.ids[i]);
        ASSERT_TRUE(commit.has_value());
        std::vector<git_oid> parents;
        for (std::uint32_t p : order.parents_of(i)) parents.push_back(order.ids[p]);
        EXPECT_EQ(texts(parents), texts(parent_ids(commit->get()))) << oid_text(order.ids[i]);
    }
}

TEST(SortHistory, GivesLibgit2sTopologicalTimeOrderOnRandomHistories) {
    const GraphForm forms[] = {
        GraphForm::None,       GraphForm::NoneRepacked,      GraphForm::Version1,
        GraphForm::Version2,   GraphForm::PartialVersion1,   GraphForm::PartialVersion2,
        GraphForm::SplitChain, GraphForm::SplitChainVersion1};
    // Fixed seeds let a failing history be built again. The size argument grows from 85 to 210.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        RandomHistory history = random_history(rng, 60 + seed * 25);
        // The same history is used for each form, so a difference between forms comes from the
        // graph and not from the commits.
        for (GraphForm form : forms) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", graph " << form_name(form));
            auto repo = TempRepo::empty();
            make_repository(repo, history, form);
            auto opened = open_repo_at(repo.path_text());
            ASSERT_TRUE(opened.has_value());
            auto start = log_start_points(opened->get());
            ASSERT_TRUE(start.has_value());
            auto graph = CommitGraph::open(opened->get());
            // Makes sure the forms with a graph really exercise reading it, instead of quietly
            // falling back to the objects.
            ASSERT_EQ(graph.has_value(), form != GraphForm::None && form != GraphForm::NoneRepacked);
            auto sorted = sort_history(opened->get(), start->pushes, graph ? &*graph : nullptr, {});
            ASSERT_TRUE(sorted.has_value()) << sorted.error();
            EXPECT_EQ(texts(sorted->ids), texts(libgit2_walk(opened->get(), start->pushes)));
            expect_parents_match(opened->get(), *sorted);
            // After a change of start points, an earlier order's commits stand in for their objects.
            std::vector<git_oid> fewer(start->pushes.begin(),
                                       start->pushes.begin() + start->pushes.size() / 2);
            // The earlier order is built without the graph from the first half of the start
            // points, so the next sort has to combine its commits with ones it has not seen. With
            // a single start point the half is empty and the earlier order holds nothing.
            auto earlier = sort_history(opened->get(), fewer, nullptr, {});
            ASSERT_TRUE(earlier.has_value()) << earlier.error();
            auto again = sort_history(opened->get(), start->pushes, graph ? &*graph : nullptr, {}, &*earlier);
            ASSERT_TRUE(again.has_value()) << again.error();
            // Reuse may save reading but must not change the result, neither the order nor the
            // times.
            EXPECT_EQ(texts(again->ids), texts(sorted->ids));
            EXPECT_EQ(again->times, sorted->times);
        }
    }
}

TEST(SortHistory, OrdersRepeatedAndNestedStartPointsAsLibgit2) {
    // All of one time, so only the order in which the start points enter the heap tells them apart.
    auto repo = TempRepo::empty();
    auto ids =
        test::import_history(repo, {{"X", {}, 500}, {"Y", {}, 500}, {"Z", {}, 500}, {"W", {"X"}, 500}});
    repo.git({"update-ref", "refs/heads/main", ids["W"]});
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    // W is the child of X, so X has to come after W even in the first case, where X is pushed
    // before it. Repeated names must yield a commit once.
    const std::vector<std::vector<std::string>> cases = {
        {"X", "Y", "W", "X", "Z", "Y"}, {"Y", "X", "Z", "X"}, {"Z", "Y", "X", "W"}, {"W", "W", "Z"}};
    for (const auto& names : cases) {
        std::vector<git_oid> pushes;
        for (const auto& name : names) {
            git_oid id;
            git_oid_fromstr(&id, ids[name].c_str());
            pushes.push_back(id);
        }
        auto sorted = sort_history(opened->get(), pushes, nullptr, {});
        ASSERT_TRUE(sorted.has_value()) << sorted.error();
        EXPECT_EQ(texts(sorted->ids), texts(libgit2_walk(opened->get(), pushes)));
    }
}

}  // namespace
}  // namespace morvik::git
