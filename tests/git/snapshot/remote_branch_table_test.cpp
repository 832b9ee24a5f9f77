/*
 * Checks the table that sets local branches against their counterparts on each remote. A test
 * shapes a repository with git, table_of opens it and builds the table, and row_named picks the
 * row to look at. The tests cover how rows are named and matched to remote branches, which state a
 * cell gets, and how commits are counted against upstream, base and other remote branches. One
 * test goes through the whole snapshot instead, to compare fresh answers with cached ones.
 */
#include "git/snapshot/remote_branch_table.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "git/base/cache_folder.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/clone_fixture.hpp"
#include "git/opening/open_repo.hpp"
#include "git/snapshot/snapshot.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::Clone;
using test::TempRepo;

// Opens the repository anew on each call, so a test can change it with git and ask again. EXPECT
// does not stop the function, so a failed open returns an empty table before the repository is
// used.
RemoteBranchTable table_of(const std::string& path, const RepoRemoteChecks* checks = nullptr) {
    auto repo = open_repo_at(path);
    EXPECT_TRUE(repo.has_value()) << repo.error();
    if (!repo) return {};
    auto table = remote_branch_table(repo->get(), checks);
    EXPECT_TRUE(table.has_value()) << table.error();
    return table.value_or(RemoteBranchTable{});
}

// The reference points into the table, which must outlive it. For a missing name the test fails
// and an empty static row is returned, which stays valid after the call.
const RemoteBranchRow& row_named(const RemoteBranchTable& table, const std::string& name) {
    for (const auto& row : table.rows)
        if (row.name == name) return row;
    ADD_FAILURE() << "no row " << name;
    static const RemoteBranchRow none;
    return none;
}

std::vector<std::string> row_names(const RemoteBranchTable& table) {
    std::vector<std::string> names;
    for (const auto& row : table.rows) names.push_back(row.name);
    return names;
}

// Builds an expected cell; the counts are zero unless given, so most tests need only the state and
// the name.
RemoteCell cell(CellState state, std::optional<std::string> ref_name = std::nullopt, std::uint64_t ahead = 0,
                std::uint64_t behind = 0) {
    return {state, std::move(ref_name), false, ahead, behind};
}

TEST(RemoteBranchTable, WithoutRemotesRowsHaveNoCellsAndCountEveryCommit) {
    auto repo = TempRepo::with_commits(3);
    auto table = table_of(repo.path_text());
    EXPECT_TRUE(table.remotes.empty());
    ASSERT_EQ(table.rows.size(), 1u);
    const auto& main = table.rows[0];
    EXPECT_EQ(main.name, "main");
    EXPECT_TRUE(main.cells.empty());
    EXPECT_EQ(main.base, std::nullopt);
    ASSERT_TRUE(main.local);
    EXPECT_TRUE(main.local->is_head);
    EXPECT_EQ(main.local->upstream_state, UpstreamState::None);
    // With no remote to hold them, all three commits of main count as unpublished.
    EXPECT_EQ(main.local->unpublished, 3u);
}

TEST(RemoteBranchTable, TheDefaultBranchIsItsOwnRowWithoutBase) {
    Clone clone;
    auto table = table_of(clone.path());
    ASSERT_EQ(table.remotes.size(), 1u);
    EXPECT_EQ(table.remotes[0], (RemoteRow{"origin", "origin/main", std::nullopt}));
    ASSERT_EQ(row_names(table), std::vector<std::string>{"main"});
    const auto& main = table.rows[0];
    EXPECT_EQ(main.cells, std::vector<RemoteCell>{cell(CellState::Tracked, "origin/main")});
    EXPECT_EQ(main.local->upstream, "origin/main");
    EXPECT_EQ(main.local->upstream_state, UpstreamState::Tracked);
    // Empty rather than zero: the count is given for a tracking branch only when it is ahead.
    EXPECT_EQ(main.local->unpublished, std::nullopt);  // not ahead
    EXPECT_EQ(main.base, std::nullopt);
    EXPECT_EQ(main.contained_in, std::nullopt);
    EXPECT_EQ(main.not_in_base, 0u);
}

TEST(RemoteBranchTable, WorkAheadThatAnotherRemoteBranchHoldsIsPublished) {
    Clone clone;
    clone.publish_branch("feature");
    clone.commit("f1.txt");
    clone.commit("f2.txt");
    // Pushes under another name, so origin/feature stays two commits behind while origin/other
    // gets both.
    clone.git({"push", "-q", "origin", "feature:other"});
    auto table = table_of(clone.path());
    const auto& feature = row_named(table, "feature");
    EXPECT_EQ(feature.local->ahead, 2u);
    EXPECT_EQ(feature.local->behind, 0u);
    // Zero here, not empty: the branch is two ahead of its upstream, but origin/other already
    // holds both commits.
    EXPECT_EQ(feature.local->unpublished, 0u);
    EXPECT_EQ(feature.local->held_by, std::vector<std::string>{"origin/other"});
    EXPECT_EQ(feature.base, "origin/main");
    EXPECT_EQ(feature.not_in_base, 2u);
    EXPECT_EQ(feature.contained_in, std::nullopt);
    EXPECT_EQ(row_names(table), (std::vector<std::string>{"feature", "main", "other"}));
}

// More remote branches than a word of bits holds: which of them hold the work is the same when
// answered again from the answers cached in this process and, after a restart, on disk.
TEST(RemoteBranchTable, TheHoldersOfWorkAreTheSameFromTheCachedAnswers) {
    Clone clone;
    clone.publish_branch("feature");
    clone.commit("f1.txt");
    std::vector<std::string> holders;
    for (int i = 0; i < 70; ++i) {
        // Two digits make the order of the names that of the numbers, so holders, filled in this
        // loop, is already in the order expected of the answer.
        const std::string name = fmt::format("h{:02}", i);
        // Every third branch, from h00 on, gets main and lacks the commit; the other 46 hold it.
        // The gaps make a shifted position show up as a wrong name.
        const bool holds = i % 3 != 0;
        clone.git({"push", "-q", "origin", (holds ? "feature:" : "main:") + name});
        if (holds) holders.push_back("origin/" + name);
    }
    // A failed snapshot or a missing row gives an empty list, which cannot equal holders, so it
    // fails the comparison as well.
    auto held_by = [&] {
        auto repo = open_repo_at(clone.path());
        auto snapshot = build_repo_snapshot(repo->get(), clone.path(), nullptr);
        EXPECT_TRUE(snapshot.has_value()) << snapshot.error();
        if (snapshot)
            for (const auto& row : snapshot->rows)
                if (row.name == "feature" && row.local) return row.local->held_by;
        return std::vector<std::string>{};
    };
    test::TempDir cached_files;
    set_cache_folder(cached_files.path());
    // Drops what earlier tests left in the process. With the cache folder new and empty too, the
    // first answer has to be worked out.
    forget_cached_answers();
    EXPECT_EQ(held_by(), holders) << "worked out";
    EXPECT_EQ(held_by(), holders) << "cached in the process";
    // Only the answers in memory go; the folder is kept, so the next call stands for one after a
    // restart.
    forget_cached_answers();
    EXPECT_EQ(held_by(), holders) << "cached on disk";
    // The setting outlives the test, but the temporary folder does not, so it is taken back for
    // the tests that follow.
    set_cache_folder(std::nullopt);
}

TEST(RemoteBranchTable, AnUntrackedBranchMeetsItsNamesake) {
    Clone clone;
    clone.git({"checkout", "-q", "-b", "feature"});
    clone.commit("f1.txt");
    clone.git({"push", "-q", "origin", "feature"});  // no upstream configured
    clone.commit("f2.txt");
    clone.commit("f3.txt");
    auto table = table_of(clone.path());
    EXPECT_EQ(row_names(table), (std::vector<std::string>{"feature", "main"}));
    const auto& feature = row_named(table, "feature");
    EXPECT_EQ(feature.local->upstream_state, UpstreamState::None);
    EXPECT_EQ(feature.local->upstream, std::nullopt);
    EXPECT_EQ(feature.cells, std::vector<RemoteCell>{cell(CellState::Namesake, "origin/feature", 2, 0)});
    // One of the three commits was pushed, so two are unpublished, while all three are missing
    // from origin/main.
    EXPECT_EQ(feature.local->unpublished, 2u);
    EXPECT_EQ(feature.base, "origin/main");
    EXPECT_EQ(feature.not_in_base, 3u);
}

TEST(RemoteBranchTable, ABranchOnlyAnotherRemoteHasGetsARowOfItsOwn) {
    Clone clone;
    clone.add_remote("upstream");
    clone.git({"checkout", "-q", "-b", "solo"});
    clone.commit("s.txt");
    clone.git({"push", "-q", "upstream", "solo"});
    clone.git({"checkout", "-q", "main"});
    // Git refuses to delete the branch that is checked out, hence the switch to main before it.
    // What remains of solo is upstream/solo.
    clone.git({"branch", "-q", "-D", "solo"});
    auto table = table_of(clone.path());
    ASSERT_EQ(table.remotes.size(), 2u);
    EXPECT_EQ(table.remotes[1].name, "upstream");
    const auto& solo = row_named(table, "solo");
    EXPECT_EQ(solo.local, std::nullopt);
    // Cells follow the order of table.remotes: origin, which lacks the branch, then upstream.
    EXPECT_EQ(solo.cells,
              (std::vector<RemoteCell>{cell(CellState::None), cell(CellState::Present, "upstream/solo")}));
    // The base comes from the remote that has the branch, not from origin.
    EXPECT_EQ(solo.base, "upstream/main");
    EXPECT_EQ(solo.not_in_base, 1u);
    // main tracks origin/main; upstream/main is its namesake on the other remote.
    const auto& main = row_named(table, "main");
    EXPECT_EQ(main.cells, (std::vector<RemoteCell>{cell(CellState::Tracked, "origin/main"),
                                                   cell(CellState::Namesake, "upstream/main")}));
}

TEST(RemoteBranchTable, ARemoteNamesakeThatTheLocalRowDoesNotShowKeepsItsFullName) {
    Clone clone;
    clone.git({"push", "-q", "origin", "main:fix", "main:fix-2"});
    clone.git({"fetch", "-q", "origin"});
    clone.git({"branch", "-q", "--track", "fix", "origin/fix-2"});
    auto table = table_of(clone.path());
    // The local fix shows origin/fix-2, its upstream, so origin/fix needs a row of its own. The
    // short name is taken, and it keeps the remote's name in front.
    EXPECT_EQ(row_names(table), (std::vector<std::string>{"fix", "main", "origin/fix"}));
    const auto& fix = row_named(table, "fix");
    EXPECT_EQ(fix.cells, std::vector<RemoteCell>{cell(CellState::Tracked, "origin/fix-2")});
    EXPECT_EQ(row_named(table, "origin/fix").cells,
              std::vector<RemoteCell>{cell(CellState::Present, "origin/fix")});
    EXPECT_EQ(fix.contained_in, "origin/main");
}

TEST(RemoteBranchTable, AnUpstreamOnARemovedRemoteIsRemoteMissing) {
    Clone clone;
    clone.add_remote("old");
    clone.git({"branch", "-q", "--track", "legacy", "old/main"});
    clone.git({"remote", "remove", "old"});
    // Removing a remote also drops the settings of branches that track it, so both are written
    // back to get an upstream whose remote is unknown.
    clone.git({"config", "branch.legacy.remote", "old"});
    clone.git({"config", "branch.legacy.merge", "refs/heads/main"});
    auto table = table_of(clone.path());
    const auto& legacy = row_named(table, "legacy");
    EXPECT_EQ(legacy.local->upstream_state, UpstreamState::RemoteMissing);
    // No such reference exists any more; the name is put together from the configured remote and
    // branch.
    EXPECT_EQ(legacy.local->upstream, "old/main");
    EXPECT_EQ(legacy.local->unpublished, std::nullopt);
    // origin/main is tracked by main, so it is no namesake of legacy.
    EXPECT_EQ(legacy.cells, std::vector<RemoteCell>{cell(CellState::None)});
}

TEST(RemoteBranchTable, AnUpstreamWhoseRemoteBranchWasPrunedIsGone) {
    Clone clone;
    clone.publish_branch("topic");
    clone.prune_on_server("topic");
    auto table = table_of(clone.path());
    const auto& topic = row_named(table, "topic");
    EXPECT_EQ(topic.local->upstream_state, UpstreamState::Gone);
    // The cell still names the upstream that is configured, though the reference is gone.
    EXPECT_EQ(topic.cells, std::vector<RemoteCell>{cell(CellState::Gone, "origin/topic")});
    EXPECT_EQ(topic.local->unpublished, std::nullopt);
    EXPECT_EQ(topic.base, "origin/main");
    EXPECT_EQ(topic.contained_in, "origin/main");
}

TEST(RemoteBranchTable, ABranchMissingOnTheServerIsDeletedUntilAFetchMovesIt) {
    Clone clone;
    clone.git({"push", "-q", "origin", "main:feature"});
    clone.git({"fetch", "-q", "origin"});
    auto at = clone.rev("origin/feature");
    // The check records feature as missing while origin/feature stood at this commit. The mark
    // holds only as long as the reference is still there.
    RepoRemoteChecks checks{{"origin", RemoteCheck{1700000000, {{"feature", at}}, std::nullopt}}};
    auto table = table_of(clone.path(), &checks);
    EXPECT_EQ(table.remotes[0].checked_at, 1700000000);
    EXPECT_TRUE(row_named(table, "feature").cells[0].deleted_on_server);
    EXPECT_FALSE(row_named(table, "main").cells[0].deleted_on_server);

    // The server got the branch back at another commit, and a fetch moved it.
    clone.commit("again.txt");
    clone.git({"push", "-q", "-f", "origin", "main:feature"});
    clone.git({"fetch", "-q", "origin"});
    // The same check is passed again, but origin/feature has moved on from the recorded commit.
    // The table is a temporary that lives to the end of the statement, long enough for the row.
    EXPECT_FALSE(row_named(table_of(clone.path(), &checks), "feature").cells[0].deleted_on_server);
}

TEST(RemoteBranchTable, TheLongestRemoteNameOwnsARemoteBranch) {
    Clone clone;
    clone.add_remote("origin/mirror");
    clone.git({"push", "-q", "origin/mirror", "main:x"});
    clone.git({"fetch", "-q", "origin/mirror"});
    auto table = table_of(clone.path());
    ASSERT_EQ(table.remotes.size(), 2u);
    EXPECT_EQ(table.remotes[1].name, "origin/mirror");
    // The reference origin/mirror/x could be branch mirror/x of origin or branch x of
    // origin/mirror; the longer remote name decides, so the row is x and the cell for origin is
    // empty.
    EXPECT_EQ(row_named(table, "x").cells,
              (std::vector<RemoteCell>{cell(CellState::None), cell(CellState::Present, "origin/mirror/x")}));
}

TEST(RemoteBranchTable, WithoutOriginTheFirstRemoteGivesTheBase) {
    Clone clone;
    clone.add_remote("beta");
    clone.add_remote("alpha");
    clone.git({"remote", "remove", "origin"});
    clone.git({"checkout", "-q", "-b", "work"});
    clone.commit("w.txt");
    auto table = table_of(clone.path());
    const auto& work = row_named(table, "work");
    // First means by name: beta was added before alpha, yet alpha gives the base.
    EXPECT_EQ(work.base, "alpha/main");
    EXPECT_EQ(work.not_in_base, 1u);
    EXPECT_EQ(work.local->unpublished, 1u);
}

// A row names a folder only if the branch is checked out in a worktree other than the one opened,
// so the same two branches swap answers with the point of view.
TEST(RemoteBranchTable, ABranchCheckedOutInAnotherWorktreeNamesIt) {
    Clone clone;
    auto folder = clone.folder("linked");
    clone.git({"worktree", "add", "-q", "-b", "side", folder.string()});
    auto table = table_of(clone.path());
    EXPECT_EQ(row_named(table, "side").local->worktree, folder.string());
    EXPECT_EQ(row_named(table, "main").local->worktree, std::nullopt);
    // Seen from the linked worktree, main is the one checked out elsewhere.
    auto from_linked = table_of(folder.string());
    EXPECT_EQ(row_named(from_linked, "main").local->worktree, clone.path());
    EXPECT_EQ(row_named(from_linked, "side").local->worktree, std::nullopt);
}

TEST(RemoteBranchTable, CountsStopAtOneThousand) {
    auto repo = TempRepo::empty();
    std::string stream;
    // No commit names a parent, so fast-import puts each on top of the branch's last one, which
    // gives a single line of 1001 commits.
    for (int i = 1; i <= 1001; ++i)
        stream += "commit refs/heads/main\ncommitter A <a@example.com> 1700000000 +0000\ndata 2\nc\n\n";
    test::RunOptions options;
    options.cwd = repo.path();
    options.input = stream;
    ASSERT_EQ(test::run_program({"git", "fast-import", "--quiet"}, options).exit_code, 0);
    // Two steps back from 1001 leaves 999 commits, just under the cap; one step back leaves
    // exactly 1000. Main, at 1001, must show 1000 as well.
    repo.git({"branch", "at-999", "main~2"});
    repo.git({"branch", "at-1000", "main~1"});
    // Without a graph the walk counts; with one, a level of 1000 or more proves the cap.
    for (const char* graph : {"", "1", "2"}) {
        SCOPED_TRACE(std::string("graph version ") + graph);
        // The round without a graph has to come first, since a graph once written stays in the
        // repository.
        if (*graph)
            repo.git({"-c", std::string("commitGraph.generationVersion=") + graph, "commit-graph", "write",
                      "--reachable"});
        auto table = table_of(repo.path_text());
        EXPECT_EQ(row_named(table, "main").local->unpublished, 1000u);
        EXPECT_EQ(row_named(table, "at-1000").local->unpublished, 1000u);
        EXPECT_EQ(row_named(table, "at-999").local->unpublished, 999u);
    }
}

}  // namespace
}  // namespace morvik::git
