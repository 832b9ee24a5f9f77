/*
 * Checks that CommitGraph reads commit-graph files written by git and agrees with what the
 * repository itself says. Each test builds a throwaway repository, has git write the graph, then
 * opens the repository and the graph on top of it, so the file must be on disk before
 * CommitGraph::open is called. Parents are compared with those from lookup_commit, and levels with
 * values worked out by hand. The last two tests cover what the reader must refuse: a commit
 * missing from the graph, and a file that is absent, cut short or of another version.
 */
#include "git/commits/commit_graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "git/base/lookup_commit.hpp"
#include "git/history_fixture.hpp"
#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// Two roots, merges, and octopus merges of three and four parents.
std::map<std::string, std::string> import_branching(const TempRepo& repo) {
    // Parents refer to earlier entries by name. E reaches all nine commits, so the single branch
    // set below is enough for both --reachable and rev-list --all to cover them.
    auto ids = test::import_history(repo, {{"A", {}, 100},
                                           {"R", {}, 110},
                                           {"B", {"A"}, 200},
                                           {"C", {"A"}, 300},
                                           {"D", {"B"}, 400},
                                           {"M", {"D", "C"}, 500},
                                           {"O3", {"M", "R", "C"}, 600},
                                           {"O4", {"O3", "B", "D", "R"}, 700},
                                           {"E", {"O4"}, 800}});
    repo.git({"update-ref", "refs/heads/main", ids["E"]});
    return ids;
}

// A failed lookup is recorded as a test failure and gives an empty list, so the caller can go on
// comparing without touching a missing commit.
std::vector<git_oid> looked_up_parents(git_repository* repo, const git_oid& id) {
    auto commit = lookup_commit(repo, id);
    EXPECT_TRUE(commit.has_value());
    return commit ? parent_ids(commit->get()) : std::vector<git_oid>{};
}

// Order counts as well as content: the same parents in another order are not the same, since the
// first parent has a meaning of its own in git.
bool same(const std::vector<git_oid>& a, const std::vector<git_oid>& b) {
    return std::ranges::equal(a, b, [](const git_oid& x, const git_oid& y) { return git_oid_equal(&x, &y); });
}

void expect_every_commit_matches(const TempRepo& repo, std::size_t expected_commits) {
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    auto graph = CommitGraph::open(opened->get());
    ASSERT_TRUE(graph.has_value());
    std::string listed = repo.git({"rev-list", "--all"});
    std::size_t checked = 0;
    // Each line is 40 hex digits and a newline, hence steps of 41. Nine commits give 369 bytes:
    // the last id starts at 328, and at 369 the loop ends.
    for (std::size_t at = 0; at + 40 <= listed.size(); at += 41, ++checked) {
        git_oid id;
        git_oid_fromstrn(&id, listed.data() + at, 40);
        SCOPED_TRACE(listed.substr(at, 40));
        std::vector<git_oid> parents;
        ASSERT_TRUE(graph->parents(id, parents));
        EXPECT_TRUE(same(parents, looked_up_parents(opened->get(), id)));
    }
    // Without this count, an empty listing would pass with nothing compared.
    EXPECT_EQ(checked, expected_commits);
}

TEST(CommitGraph, GivesTheParentsOfEveryCommitInBothGenerationVersions) {
    for (const char* version : {"1", "2"}) {
        SCOPED_TRACE(version);
        auto repo = TempRepo::empty();
        import_branching(repo);
        repo.git({"-c", std::string("commitGraph.generationVersion=") + version, "commit-graph", "write",
                  "--reachable"});
        expect_every_commit_matches(repo, 9);
    }
}

TEST(CommitGraph, GivesEachCommitItsTopologicalLevel) {
    auto repo = TempRepo::empty();
    auto ids = import_branching(repo);
    repo.git({"commit-graph", "write", "--reachable"});
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    auto graph = CommitGraph::open(opened->get());
    ASSERT_TRUE(graph.has_value());
    // A root stands at level 1, every other commit one above its highest parent.
    std::map<std::string, std::uint32_t> expected{{"A", 1}, {"R", 1},  {"B", 2},  {"C", 2}, {"D", 3},
                                                  {"M", 4}, {"O3", 5}, {"O4", 6}, {"E", 7}};
    // For example, O4 has parents at levels 5, 2, 3 and 1, so it stands at 6.
    for (const auto& [name, level] : expected) {
        SCOPED_TRACE(name);
        git_oid id;
        git_oid_fromstr(&id, ids[name].c_str());
        EXPECT_EQ(graph->generation(id), level);
    }
}

TEST(CommitGraph, ReadsAChainOfSplitFiles) {
    auto repo = TempRepo::empty();
    auto ids = import_branching(repo);
    repo.git({"commit-graph", "write", "--reachable", "--split"});
    // E, O3 and R are named by id because they come from the earlier import. G's parents thus lie
    // in both graph files: F in the new one, O3 and R in the old.
    auto more = test::import_history(repo, {{"F", {ids["E"]}, 900}, {"G", {"F", ids["O3"], ids["R"]}, 1000}});
    repo.git({"update-ref", "refs/heads/main", more["G"]});
    // no-merge keeps git from folding the small first file into the new one, which would leave no
    // chain to read.
    repo.git({"commit-graph", "write", "--reachable", "--split=no-merge"});
    ASSERT_FALSE(std::filesystem::exists(repo.path() / ".git/objects/info/commit-graph"));
    std::string chain = test::read_file(repo.path() / ".git/objects/info/commit-graphs/commit-graph-chain");
    ASSERT_EQ(std::ranges::count(chain, '\n'), 2);
    expect_every_commit_matches(repo, 11);
}

TEST(CommitGraph, DoesNotHoldCommitsNewerThanItself) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"commit-graph", "write", "--reachable"});
    auto newer = repo.commit_all("after the graph");
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    auto graph = CommitGraph::open(opened->get());
    ASSERT_TRUE(graph.has_value());
    git_oid id;
    git_oid_fromstr(&id, newer.c_str());
    std::vector<git_oid> parents;
    // The commit exists in the repository, yet the graph must answer false instead of giving
    // parents for it.
    EXPECT_FALSE(graph->parents(id, parents));
}

TEST(CommitGraph, IsNoneWithoutAFileOrWithADamagedOne) {
    auto repo = TempRepo::with_commits(2);
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(CommitGraph::open(opened->get()).has_value());
    repo.git({"commit-graph", "write", "--reachable"});
    auto file = repo.path() / ".git/objects/info/commit-graph";
    std::string bytes = test::read_file(file);
    // Git leaves the graph file read-only, so it needs write permission before it can be
    // overwritten.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // Each cut is taken from the intact bytes, so damage does not add up. Dropping 21 bytes
    // removes the 20-byte checksum at the end and one byte before it.
    for (std::size_t cut : {std::size_t{10}, bytes.size() / 2, bytes.size() - 21}) {
        SCOPED_TRACE(cut);
        test::write_file(file, bytes.substr(0, cut));
        EXPECT_FALSE(CommitGraph::open(opened->get()).has_value());
    }
    std::string foreign = bytes;
    foreign[4] = 2;  // a file version this reader does not know
    test::write_file(file, foreign);
    EXPECT_FALSE(CommitGraph::open(opened->get()).has_value());
}

}  // namespace
}  // namespace morvik::git
