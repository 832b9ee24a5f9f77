/*
 * Holds sort_history to the exact order of libgit2's topological and time-sorted walk. Random
 * histories are imported into fresh repositories, once for each form of commit-graph, and the sort
 * must give the same ids, parents and times whether it reads commits from objects, from a graph or
 * from an earlier order. Start points go to the sort and to the walk in the same sequence, because
 * with equal commit times that sequence can decide the result. A second test isolates this with a
 * few commits of one time.
 */
#include "git/history_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "git/handles.hpp"
#include "git/log_history.hpp"
#include "git/lookup_commit.hpp"
#include "git/oid_text.hpp"
#include "git/open_repo.hpp"
#include "history_fixture.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::FixtureCommit;
using test::TempRepo;

// How much of the history a commit-graph describes, and in which form.
enum class GraphForm {
    None,
    NoneRepacked,
    Version1,
    Version2,
    PartialVersion1,
    PartialVersion2,
    SplitChain,
    SplitChainVersion1
};

// The names are found by the enum's value, so a new form must take the same place in both lists.
const char* form_name(GraphForm form) {
    constexpr const char* names[] = {"none",       "none, one plain pack", "v1",          "v2",
                                     "partial v1", "partial v2",           "split chain", "split chain v1"};
    return names[static_cast<int>(form)];
}

// A random history: several roots, merges and octopus merges, clocks that run backwards and
// many equal times (which only the heap's own steps order), and references of all three kinds,
// some on one commit.
struct RandomHistory {
    std::vector<FixtureCommit> commits;
    std::vector<std::pair<std::string, std::size_t>> refs;  // reference name, commit index
};

RandomHistory random_history(std::mt19937& rng, std::size_t count) {
    // Draws from 0 to n - 1; n must be at least 1, since 0 - 1 wraps around to the largest size.
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    RandomHistory history;
    for (std::size_t i = 0; i < count; ++i) {
        FixtureCommit c;
        c.name = "c" + std::to_string(i);
        if (i > 0 && below(12) != 0) {
            // Seven in ten get one parent; of the rest three in four get two and the others three
            // to five.
            std::size_t wanted = below(10) < 7 ? 1 : below(4) != 0 ? 2 : 3 + below(3);
            // The limit on tries ends the loop where too few different parents exist: c1 can only
            // have c0, however many are wanted.
            for (std::size_t tries = 0; c.parents.size() < wanted && tries < 20; ++tries) {
                // Parents come from the last 12 commits at most, so branches stay short and
                // interleave; i - 1 - below(window) can't go under 0.
                std::size_t window = std::min<std::size_t>(i, 12);
                std::string parent = "c" + std::to_string(i - 1 - below(window));
                if (std::ranges::find(c.parents, parent) == c.parents.end()) c.parents.push_back(parent);
            }
        }
        // Coarse times, so that many commits share one; one in eight from a clock far behind.
        std::int64_t time = 100000 + static_cast<std::int64_t>(i) * 10 - static_cast<std::int64_t>(below(40));
        // The + 1 keeps the range valid for the first commit. The time drawn can lie well before
        // that of the commit's own parents.
        if (below(8) == 0) time = 100000 + static_cast<std::int64_t>(below(i * 10 + 1));
        // Rounds down to a multiple of 20: commit 50 draws from 100461 to 100500 on the normal
        // clock and ends at 100460, 100480 or 100500.
        c.time = time / 20 * 20;
        history.commits.push_back(std::move(c));
    }
    const char* kinds[] = {"refs/heads/b", "refs/remotes/origin/r", "refs/tags/t"};
    for (std::size_t r = 0; r < 9; ++r) {
        // The first three references, one of each kind, sit among the last six commits, so that
        // much of the history is reached; the other six fall anywhere. The number in the name
        // keeps names apart even when two land on one commit.
        std::size_t at = r < 3 ? count - 1 - below(std::min<std::size_t>(count, 6)) : below(count);
        history.refs.emplace_back(kinds[r % 3] + std::to_string(r), at);
    }
    return history;
}

// Gives git the ids imported so far on its standard input. A failed ASSERT here ends only this
// helper; the caller goes on.
void write_graph(const TempRepo& repo, GraphForm form, const std::vector<std::string>& ids,
                 bool later_layer) {
    bool v1 = form == GraphForm::Version1 || form == GraphForm::PartialVersion1 ||
              form == GraphForm::SplitChainVersion1;
    bool split = form == GraphForm::SplitChain || form == GraphForm::SplitChainVersion1;
    std::vector<std::string> argv{
        "git",          "-c",    v1 ? "commitGraph.generationVersion=1" : "commitGraph.generationVersion=2",
        "commit-graph", "write", "--stdin-commits"};
    // A plain --split may merge the new layer into the one below by git's size rule; no-merge
    // makes sure that the chain keeps two layers.
    if (split) argv.push_back(later_layer ? "--split=no-merge" : "--split");
    std::string input;
    for (const auto& id : ids) input += id + "\n";
    test::RunOptions options;
    options.cwd = repo.path();
    options.env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}};
    options.input = input;
    auto run = test::run_program(argv, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

// Imports the history in three parts; the graph describes the first part, or the first two as
// two split layers, or all of it, as the form says.
std::vector<std::string> make_repository(const TempRepo& repo, const RandomHistory& history, GraphForm form) {
    std::vector<std::string> ids;
    // With 85 commits the bounds are 0, 42, 63 and 85: half of the history, then a quarter, then
    // the rest.
    std::size_t parts[] = {0, history.commits.size() / 2, history.commits.size() * 3 / 4,
                           history.commits.size()};
    for (int part = 0; part < 3; ++part) {
        std::vector<FixtureCommit> commits(history.commits.begin() + parts[part],
                                           history.commits.begin() + parts[part + 1]);
        // An import knows the names of its own commits only, so a parent from an earlier part must
        // be given by id. With a part starting at 42, c40 becomes ids[40] while c45 stays a name.
        for (auto& c : commits)
            for (auto& parent : c.parents)
                if (std::size_t index = std::stoul(parent.substr(1)); index < parts[part])
                    parent = ids[index];
        auto made = test::import_history(repo, commits);
        // Appends in commit order, not in the map's, where c10 comes before c2: ids[n] must be the
        // id of commit cn.
        for (const auto& c : commits) ids.push_back(made.at(c.name));
        bool partial = form == GraphForm::PartialVersion1 || form == GraphForm::PartialVersion2;
        bool split = form == GraphForm::SplitChain || form == GraphForm::SplitChainVersion1;
        // Partial forms write after the first part alone, split forms after the first and second.
        // Full forms write after the first and again after the last, when the graph takes in all
        // commits.
        bool graph_now = form != GraphForm::None && form != GraphForm::NoneRepacked &&
                         (part == 2 ? !partial && !split : part == 0 || split);
        if (graph_now) write_graph(repo, form, ids, part > 0);
    }
    // References come before the repack, which packs what they reach.
    for (const auto& [name, index] : history.refs) repo.git({"update-ref", name, ids[index]});
    // fast-import stores commits as deltas, which libgit2 reads; a pack without deltas is read
    // by the sort itself.
    if (form == GraphForm::NoneRepacked) repo.git({"repack", "-adf", "--window=0"});
    return ids;
}

// The expected order. The loop also ends on an error, which then shows as a list that is too
// short.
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

// git_oid is a C struct without ==, and hex text makes a failed comparison readable.
std::vector<std::string> texts(const std::vector<git_oid>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) out.push_back(oid_text(id));
    return out;
}

// parents_of gives positions in order.ids, not ids. They are compared in sequence, so swapped
// parents of a merge fail too.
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
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        // One history serves all eight forms, so a failure under a single form points at how that
        // form is read.
        RandomHistory history = random_history(rng, 60 + seed * 25);
        for (GraphForm form : forms) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", graph " << form_name(form));
            auto repo = TempRepo::empty();
            make_repository(repo, history, form);
            auto opened = open_repo_at(repo.path_text());
            ASSERT_TRUE(opened.has_value());
            auto start = log_start_points(opened->get());
            ASSERT_TRUE(start.has_value());
            auto graph = CommitGraph::open(opened->get());
            ASSERT_EQ(graph.has_value(), form != GraphForm::None && form != GraphForm::NoneRepacked);
            auto sorted = sort_history(opened->get(), start->pushes, graph ? &*graph : nullptr, {});
            ASSERT_TRUE(sorted.has_value()) << sorted.error();
            EXPECT_EQ(texts(sorted->ids), texts(libgit2_walk(opened->get(), start->pushes)));
            expect_parents_match(opened->get(), *sorted);
            // After a change of start points, an earlier order's commits stand in for their objects.
            std::vector<git_oid> fewer(start->pushes.begin(),
                                       start->pushes.begin() + start->pushes.size() / 2);
            auto earlier = sort_history(opened->get(), fewer, nullptr, {});
            ASSERT_TRUE(earlier.has_value()) << earlier.error();
            auto again = sort_history(opened->get(), start->pushes, graph ? &*graph : nullptr, {}, &*earlier);
            ASSERT_TRUE(again.has_value()) << again.error();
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
    // Y and Z hang on no reference; the sort and the walk reach them through the ids they are
    // given.
    repo.git({"update-ref", "refs/heads/main", ids["W"]});
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    // Repeats must not yield a commit twice, and X, the parent of W, must follow W even where it
    // is pushed first.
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
