/*
 * Compares UnpublishedCommits with libgit2's own answers. One test builds random histories, picks
 * local and remote tips among their commits, explores once from the whole set, then asks of each
 * local tip how many commits no remote reaches and whether a remote reaches the tip itself; a
 * revwalk with hidden tips and a reachability query give the expected values. The other test lays
 * out a short line of commits of equal time, where clocks can't tell the exploration which commit
 * to take first.
 */
#include "git/history/unpublished_commits.hpp"

#include <gtest/gtest.h>

#include <random>

#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

// A random history of empty commits: one to three parents among the earlier commits (several
// roots too), commit times that never go down but often repeat.
std::vector<git_oid> random_history(git_repository* repo, std::mt19937& random, int size) {
    // The helper returns a value, so it checks with EXPECT: gtest's ASSERT macros return without
    // one and fit void functions only.
    git_treebuilder* builder_raw = nullptr;
    EXPECT_EQ(git_treebuilder_new(&builder_raw, repo, nullptr), 0);
    TreeBuilder builder{builder_raw};
    git_oid tree_id;
    EXPECT_EQ(git_treebuilder_write(&tree_id, builder.get()), 0);
    git_tree* tree_raw = nullptr;
    EXPECT_EQ(git_tree_lookup(&tree_raw, repo, &tree_id), 0);
    Tree tree{tree_raw};
    std::vector<git_oid> ids;
    std::int64_t time = 1'700'000'000;
    for (int i = 0; i < size; ++i) {
        // A step of 0, 1 or 2 seconds, so about a third of the commits repeat the time of the one
        // before.
        time += std::uniform_int_distribution<int>(0, 2)(random);
        git_signature* who_raw = nullptr;
        EXPECT_EQ(git_signature_new(&who_raw, "T", "t@example.com", time, 0), 0);
        Signature who{who_raw};
        std::vector<Commit> parents;
        // The empty check comes first: the first commit must be a root, since with no ids the
        // random() % ids.size() below would divide by zero. Later, one commit in twelve is another
        // root.
        int wanted = ids.empty() || random() % 12 == 0 ? 0 : 1 + (random() % 5 == 0) + (random() % 9 == 0);
        for (int p = 0; p < wanted; ++p) {
            git_commit* parent = nullptr;
            // The cap keeps the subtraction below from wrapping: with 3 commits and a draw of 6,
            // back is 3 and the pick is index 0. The same parent can be picked twice.
            std::size_t back = std::min<std::size_t>(ids.size(), 1 + random() % 6);
            auto pick = random() % 4 == 0 ? random() % ids.size() : ids.size() - back;
            EXPECT_EQ(git_commit_lookup(&parent, repo, &ids[pick]), 0);
            parents.emplace_back(parent);
        }
        std::vector<const git_commit*> raw_parents;
        for (const auto& parent : parents) raw_parents.push_back(parent.get());
        git_oid id;
        // No reference name is given, so no branch moves. The number as message keeps commits of
        // equal time and parents from sharing one id.
        EXPECT_EQ(
            git_commit_create(&id, repo, nullptr, who.get(), who.get(), nullptr, std::to_string(i).c_str(),
                              tree.get(), raw_parents.size(), raw_parents.data()),
            0);
        ids.push_back(id);
    }
    return ids;
}

// Picks with replacement: a tip can come twice, and one commit can be both a local and a remote
// tip. The ids must not be empty.
std::vector<git_oid> pick(std::mt19937& random, const std::vector<git_oid>& ids, int count) {
    std::vector<git_oid> picked;
    for (int i = 0; i < count; ++i) picked.push_back(ids[random() % ids.size()]);
    return picked;
}

// What the table counted before: a walk from the tip with every remote tip hidden, up to the cap
// (one remote tip: a row's distance from its base). On clocks that run backwards the walk's stop
// rule and the exploration's differ, and neither is exact.
std::uint64_t walk_with_remotes_hidden(git_repository* repo, const git_oid& tip,
                                       const std::vector<git_oid>& remotes, std::uint64_t cap) {
    git_revwalk* raw = nullptr;
    EXPECT_EQ(git_revwalk_new(&raw, repo), 0);
    Revwalk walk{raw};
    EXPECT_EQ(git_revwalk_push(walk.get(), &tip), 0);
    for (const auto& remote : remotes) EXPECT_EQ(git_revwalk_hide(walk.get(), &remote), 0);
    std::uint64_t count = 0;
    git_oid next;
    while (count < cap && git_revwalk_next(&next, walk.get()) == 0) ++count;
    return count;
}

TEST(UnpublishedCommits, CountsAsAWalkPerBranchWithEveryRemoteHidden) {
    std::mt19937 random(37);
    for (int round = 0; round < 25; ++round) {
        auto folder = test::TempRepo::empty();
        auto repo = open_repo_at(folder.path_text());
        ASSERT_TRUE(repo);
        // Sizes run from 30 to 174 commits, so the cap of 1000 below never cuts a count short,
        // while the cap of 4 can.
        auto ids = random_history(repo->get(), random, 30 + round * 6);
        auto locals = pick(random, ids, 1 + round % 7);
        auto remotes = pick(random, ids, 1 + round % 5);
        CommitNodes nodes(repo->get());
        auto explored = UnpublishedCommits::explore(nodes, locals, remotes);
        for (const auto& tip : locals) {
            for (std::uint64_t cap : {1000u, 4u})
                EXPECT_EQ(explored.count_from(tip, cap),
                          walk_with_remotes_hidden(repo->get(), tip, remotes, cap))
                    << "round " << round << ", cap " << cap;
            // The query answers 1, 0 or a negative error; comparing with 1 keeps an error from
            // passing as reachable.
            bool reachable =
                git_graph_reachable_from_any(repo->get(), &tip, remotes.data(), remotes.size()) == 1;
            EXPECT_EQ(explored.is_published(tip), reachable) << "round " << round;
        }
    }
}

// A line of commits made in one second, the remote tip above the local one: the exploration meets
// the local tip and its history first, and must still let the remote tip's mark reach them.
TEST(UnpublishedCommits, LetsAHeldTipOfTheSameTimeReachWhatCameOutBeforeIt) {
    auto folder = test::TempRepo::empty();
    auto repo = open_repo_at(folder.path_text());
    ASSERT_TRUE(repo);
    git_oid tree_id;
    {
        git_treebuilder* builder_raw = nullptr;
        ASSERT_EQ(git_treebuilder_new(&builder_raw, repo->get(), nullptr), 0);
        TreeBuilder builder{builder_raw};
        ASSERT_EQ(git_treebuilder_write(&tree_id, builder.get()), 0);
    }
    git_tree* tree_raw = nullptr;
    ASSERT_EQ(git_tree_lookup(&tree_raw, repo->get(), &tree_id), 0);
    Tree tree{tree_raw};
    git_signature* who_raw = nullptr;
    ASSERT_EQ(git_signature_new(&who_raw, "T", "t@example.com", 1'700'000'000, 0), 0);
    Signature who{who_raw};
    std::vector<git_oid> line;
    for (int i = 0; i < 3; ++i) {
        Commit parent;
        if (!line.empty()) {
            git_commit* raw = nullptr;
            ASSERT_EQ(git_commit_lookup(&raw, repo->get(), &line.back()), 0);
            parent.reset(raw);
        }
        // For the first commit the entry is null, but the count passed with it is 0, so no parent
        // is read.
        const git_commit* parents[] = {parent.get()};
        git_oid id;
        ASSERT_EQ(git_commit_create(&id, repo->get(), nullptr, who.get(), who.get(), nullptr,
                                    std::to_string(i).c_str(), tree.get(), parent ? 1 : 0, parents),
                  0);
        line.push_back(id);
    }
    // The local tip goes from the root up to the remote tip itself, each time with new
    // CommitNodes, so nothing carries over from the round before.
    for (std::size_t local = 0; local < line.size(); ++local) {
        CommitNodes nodes(repo->get());
        auto explored =
            UnpublishedCommits::explore(nodes, std::span(&line[local], 1), std::span(&line.back(), 1));
        EXPECT_EQ(explored.count_from(line[local], 1000), 0u) << "local tip c" << local;
        EXPECT_TRUE(explored.is_published(line[local]));
    }
}

}  // namespace
}  // namespace morvik::git
