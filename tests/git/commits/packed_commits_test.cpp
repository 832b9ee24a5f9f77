/*
 * Checks PackedCommits against libgit2 in temporary repositories: git lists the commits, each is
 * looked up in the packs, and the parents and committer time that come back are compared with what
 * libgit2 reads. A commit the packs don't give is skipped, not failed, so the tests rest on the
 * returned count. Repacking without and then with deltas, and adding a loose commit, show which
 * commits that count takes in.
 */
#include "git/commits/packed_commits.hpp"

#include <gtest/gtest.h>

#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/history_fixture.hpp"
#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

std::vector<git_oid> every_commit(const TempRepo& repo) {
    std::vector<git_oid> ids;
    std::string listed = repo.git({"rev-list", "--all"});
    // rev-list prints a 40-digit id and a newline per commit, so ids start at 0, 41, 82; empty
    // output gives no ids.
    for (std::size_t at = 0; at + 40 <= listed.size(); at += 41) {
        git_oid id;
        git_oid_fromstrn(&id, listed.data() + at, 40);
        ids.push_back(id);
    }
    return ids;
}

// How many commits the packs gave; each one given must be what libgit2 reads.
std::size_t expect_packed_match(const TempRepo& repo) {
    auto opened = open_repo_at(repo.path_text());
    EXPECT_TRUE(opened.has_value());
    auto packs = PackedCommits::open(opened->get());
    std::size_t given = 0;
    for (const git_oid& id : every_commit(repo)) {
        SCOPED_TRACE(oid_text(id));
        auto header = packs.read(id);
        if (!header) continue;
        ++given;
        auto commit = lookup_commit(opened->get(), id);
        EXPECT_TRUE(commit.has_value());
        std::vector<git_oid> parents = parent_ids(commit->get());
        EXPECT_EQ(header->parents.size(), parents.size());
        // EXPECT_EQ doesn't stop at a size mismatch, so the loop stays within both lists.
        for (std::size_t i = 0; i < parents.size() && i < header->parents.size(); ++i)
            EXPECT_TRUE(git_oid_equal(&header->parents[i], &parents[i]));
        EXPECT_EQ(header->committer_time, git_commit_committer(commit->get())->when.time);
    }
    return given;
}

TEST(PackedCommits, ReadsPlainCommitEntriesAndLeavesTheRestToLibgit2) {
    auto repo = TempRepo::empty();
    // Parent counts run from none (A, R) through one (B) and two (M) to four (O), so the order of
    // parents is compared too.
    auto ids = test::import_history(repo, {{"A", {}, 100},
                                           {"R", {}, 110},
                                           {"B", {"A"}, 200},
                                           {"M", {"B", "R"}, 300},
                                           {"O", {"M", "A", "R", "B"}, 400}});
    // O reaches the other four, so this one branch makes rev-list list all five.
    repo.git({"update-ref", "refs/heads/main", ids["O"]});
    repo.git({"repack", "-adf", "--window=0"});  // no deltas: every commit is a plain entry
    EXPECT_EQ(expect_packed_match(repo), 5u);
    // Small commits become deltas of each other, which libgit2 reads instead.
    repo.git({"repack", "-adf", "--window=250", "--depth=50"});
    std::size_t plain = expect_packed_match(repo);
    EXPECT_LT(plain, 5u);
    repo.write("loose.txt", "loose\n");
    repo.commit_all("a loose commit");  // a loose object: not the packs' to give
    EXPECT_EQ(expect_packed_match(repo), plain);
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    git_oid tree;
    git_oid_fromstr(&tree, repo.git({"rev-parse", ids["O"] + "^{tree}"}).substr(0, 40).c_str());
    EXPECT_FALSE(PackedCommits::open(opened->get()).read(tree).has_value());  // no commit
}

}  // namespace
}  // namespace morvik::git
