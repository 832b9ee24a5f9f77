/*
 * Checks the pages of the commit log: which commits they hold and in what order, the lanes of the
 * drawn graph, labels, filters and counts. Most tests import a tiny history with chosen times,
 * point references at it and read pages through page_of. Several read the same history in two
 * ways, page by page and whole, with and without a commit-graph, or cached and freshly walked, and
 * expect equal results. Since histories are cached between calls, others move, add and delete
 * references to see that stale answers go.
 */
#include "git/history/commit_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "git/commits/graph_lanes.hpp"
#include "git/history/history_order_cache.hpp"
#include "git/history_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::FixtureCommit;
using test::TempRepo;

// Without a filter argument this asks for the plain log with lanes. A failed read is recorded and
// gives an empty page, so tests check the number of rows before they index into them.
LogPage page_of(const TempRepo& repo, std::uint64_t skip, std::uint64_t limit, const LogFilter& filter = {}) {
    auto page = log_page(repo.path_text(), skip, limit, filter);
    EXPECT_TRUE(page.has_value()) << page.error();
    return page.value_or(LogPage{});
}

std::vector<std::string> ids_of(const LogPage& page) {
    std::vector<std::string> ids;
    for (const auto& row : page.rows) ids.push_back(row.id);
    return ids;
}

// Gathers a row's four lane fields, so one comparison covers them all: the row's own lane, the
// lanes arriving from above, those leaving towards its parents, and those that pass by.
LaneRecord lanes_of(const LogRow& row) {
    return {row.lane, row.incoming, row.outgoing, row.through};
}

// M merges S into B, both on the root A; S is newer than B, so the walk reads M, S, B, A.
struct MergeHistory {
    TempRepo repo = TempRepo::empty();
    std::map<std::string, std::string> ids = test::import_history(
        repo, {{"A", {}, 1000}, {"B", {"A"}, 2000}, {"S", {"A"}, 3000}, {"M", {"B", "S"}, 4000}});
    // One branch at M is enough, as the other three commits are reached from it.
    MergeHistory() { repo.git({"update-ref", "refs/heads/main", ids["M"]}); }
};

// The newest row has nothing arriving from above, and the root has nothing leaving below.
TEST(LogPage, ALinearHistoryRunsInOneLane) {
    auto repo = TempRepo::with_commits(3);
    auto page = page_of(repo, 0, 500);
    ASSERT_EQ(page.rows.size(), 3u);
    EXPECT_EQ(page.rows[0].summary, "commit 3");
    EXPECT_EQ(lanes_of(page.rows[0]), (LaneRecord{0, {}, {0}, {}}));
    EXPECT_EQ(lanes_of(page.rows[1]), (LaneRecord{0, {0}, {0}, {}}));
    EXPECT_EQ(lanes_of(page.rows[2]), (LaneRecord{0, {0}, {}, {}}));
    EXPECT_EQ(page.lane_count, 1u);
    EXPECT_FALSE(page.has_more);
}

// M keeps lane 0 for its first parent B and opens lane 1 for S. S then leaves in lane 1 towards A.
// When B is read, A is already awaited in lane 1, so B's line goes over to lane 1 instead of
// holding lane 0 for the same commit, and A is drawn in lane 1.
TEST(LogPage, AMergeDrawsItsSecondParentInASecondLane) {
    MergeHistory h;
    auto page = page_of(h.repo, 0, 500);
    EXPECT_EQ(ids_of(page), (std::vector<std::string>{h.ids["M"], h.ids["S"], h.ids["B"], h.ids["A"]}));
    ASSERT_EQ(page.rows.size(), 4u);
    EXPECT_EQ(lanes_of(page.rows[0]), (LaneRecord{0, {}, {0, 1}, {}}));
    EXPECT_EQ(lanes_of(page.rows[1]), (LaneRecord{1, {1}, {1}, {0}}));
    EXPECT_EQ(lanes_of(page.rows[2]), (LaneRecord{0, {0}, {1}, {1}}));
    EXPECT_EQ(lanes_of(page.rows[3]), (LaneRecord{1, {1}, {}, {}}));
    EXPECT_EQ(page.lane_count, 2u);
    EXPECT_EQ(page.rows[0].parents, (std::vector<std::string>{h.ids["B"], h.ids["S"]}));
}

// X is read first and leaves lane 0 waiting for P. Y is a tip of its own, so nothing arrives at it
// and it takes the next free lane, 1, while lane 0 passes by. Its parent P is already awaited in
// lane 0, so Y's line leaves there.
TEST(LogPage, TwoTipsOnOneParentTakeTwoLanes) {
    auto repo = TempRepo::empty();
    auto ids = test::import_history(repo, {{"P", {}, 1000}, {"Y", {"P"}, 2000}, {"X", {"P"}, 3000}});
    repo.git({"update-ref", "refs/heads/x", ids["X"]});
    repo.git({"update-ref", "refs/heads/y", ids["Y"]});
    auto page = page_of(repo, 0, 500);
    EXPECT_EQ(ids_of(page), (std::vector<std::string>{ids["X"], ids["Y"], ids["P"]}));
    ASSERT_EQ(page.rows.size(), 3u);
    EXPECT_EQ(lanes_of(page.rows[0]), (LaneRecord{0, {}, {0}, {}}));
    EXPECT_EQ(lanes_of(page.rows[1]), (LaneRecord{1, {}, {0}, {0}}));
    EXPECT_EQ(lanes_of(page.rows[2]), (LaneRecord{0, {0}, {}, {}}));
    EXPECT_EQ(page.lane_count, 2u);
}

// A row's lanes depend on all the rows above it, so a page that starts further down must still
// take the skipped commits into account. Of four rows only the last page, at skip 3, has nothing
// after it.
TEST(LogPage, ARowKeepsItsLanesOnEveryPage) {
    MergeHistory h;
    auto whole = page_of(h.repo, 0, 4);
    for (std::uint64_t skip = 0; skip < 4; ++skip) {
        SCOPED_TRACE(skip);
        auto page = page_of(h.repo, skip, 1);
        ASSERT_EQ(page.rows.size(), 1u);
        EXPECT_EQ(page.rows[0].id, whole.rows[skip].id);
        EXPECT_EQ(lanes_of(page.rows[0]), lanes_of(whole.rows[skip]));
        EXPECT_EQ(page.has_more, skip < 3);
    }
}

// The pages are first recorded with no commit-graph, then read again after writing one in each of
// two versions. O has three parents, which a graph file stores differently from one or two, and
// every page must stay the same to the byte.
TEST(LogPage, SkippedCommitsReadFromACommitGraphGiveTheSameLanes) {
    MergeHistory h;
    auto extra =
        test::import_history(h.repo, {{"X", {h.ids["S"]}, 5000}, {"O", {"X", h.ids["M"], h.ids["A"]}, 6000}});
    h.repo.git({"update-ref", "refs/heads/octopus", extra["O"]});
    std::vector<std::string> before;
    // Six commits in pages of two: the page at skip 5 is cut short by the end of the history.
    for (std::uint64_t skip = 0; skip < 6; ++skip)
        before.push_back(json::write_json(page_of(h.repo, skip, 2), json::Layout::Compact));
    for (const char* version : {"1", "2"}) {
        SCOPED_TRACE(version);
        h.repo.git({"-c", std::string("commitGraph.generationVersion=") + version, "commit-graph", "write",
                    "--reachable"});
        for (std::uint64_t skip = 0; skip < 6; ++skip)
            EXPECT_EQ(json::write_json(page_of(h.repo, skip, 2), json::Layout::Compact), before[skip])
                << skip;
    }
}

TEST(LogPage, PagesAtTheEdgesOfTheHistory) {
    MergeHistory h;  // four commits, two lanes
    // The lane count covers the skipped commits as well as the shown ones: at skip 3 and limit 0
    // no row is returned, yet the lanes of the first three commits count and the fourth makes
    // has_more true. In the last case a sum that wrapped round would be 2 + UINT64_MAX = 1, less
    // than the skip itself.
    const struct {
        std::uint64_t skip, limit;
        std::size_t rows;
        bool has_more;
        std::uint64_t lane_count;
    } cases[] = {
        {0, 4, 4, false, 2},                                            // exactly skip + limit commits
        {1, 3, 3, false, 2},  {0, 3, 3, true, 2},  {0, 1, 1, true, 2},  // M alone opens both lanes
        {4, 10, 0, false, 2},                      // past the end: the lanes of all commits taken still count
        {9, 10, 0, false, 2}, {0, 0, 0, true, 0},  // limit 0: nothing taken
        {3, 0, 0, true, 2},   {4, 0, 0, false, 2}, {2, UINT64_MAX, 2, false, 2},  // skip + limit saturates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skip << "+" << c.limit);
        auto page = page_of(h.repo, c.skip, c.limit);
        EXPECT_EQ(page.rows.size(), c.rows);
        EXPECT_EQ(page.has_more, c.has_more);
        EXPECT_EQ(page.lane_count, c.lane_count);
        EXPECT_EQ(page.total, 4u);  // whatever the page, the whole history
    }
}

// An empty history is a valid page and not an error, and its total is a known 0, not an unset
// value.
TEST(LogPage, ARepositoryWithoutReferencesHasNoRows) {
    auto repo = TempRepo::empty();
    auto page = page_of(repo, 0, 500);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.lane_count, 0u);
    EXPECT_FALSE(page.has_more);
    EXPECT_EQ(page.total, 0u);
}

TEST(LogPage, RowsCarryTheCommitsTexts) {
    auto repo = TempRepo::with_commits(1);
    repo.write("x.txt", "x\n");
    repo.git({"add", "x.txt"});
    // Author and date are given here, so the row can be compared with exact values. The message
    // has two lines before the first blank one; they are joined by a space into the summary, and
    // the body is left out.
    repo.git({"commit", "-q", "-m", "First line\ncontinued\n\nbody",
              "--author=Ada Lovelace <ada@example.com>", "--date=@1700000000 +0200"});
    auto page = page_of(repo, 0, 1);
    ASSERT_EQ(page.rows.size(), 1u);
    const LogRow& row = page.rows[0];
    EXPECT_EQ(row.id, repo.git({"rev-parse", "HEAD"}).substr(0, 40));
    EXPECT_EQ(row.short_id, row.id.substr(0, 7));
    EXPECT_EQ(row.summary, "First line continued");
    EXPECT_EQ(row.author, "Ada Lovelace");
    EXPECT_EQ(row.time, 1700000000);  // the zone is not applied
    EXPECT_EQ(row.parents, std::vector<std::string>{repo.git({"rev-parse", "HEAD~1"}).substr(0, 40)});
}

// The branches are created out of order to show that the labels are sorted, and "ab" falls between
// "a" and "b".
TEST(LogPage, LabelsReadLocalThenRemoteThenTagEachByName) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"branch", "b"});
    repo.git({"branch", "a"});
    repo.git({"branch", "ab"});
    repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    // This symbolic reference and the two references below, under refs/morvik and refs/notes, all
    // lead to HEAD's commit but must give no label.
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    // An annotated tag is an object of its own that points to the commit; its label must still
    // land on the commit's row.
    repo.git({"tag", "-a", "-m", "release", "v1"});
    repo.git({"update-ref", "refs/morvik/kept/x", "HEAD"});
    repo.git({"update-ref", "refs/notes/commits", "HEAD"});
    auto page = page_of(repo, 0, 500);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].refs, (std::vector<RefLabel>{{"a", RefKind::Local},
                                                        {"ab", RefKind::Local},
                                                        {"b", RefKind::Local},
                                                        {"main", RefKind::Local},
                                                        {"origin/main", RefKind::Remote},
                                                        {"v1", RefKind::Tag}}));
    EXPECT_TRUE(page.rows[1].refs.empty());
}

// Each commit here is held by a different kind of reference, and "detached" by HEAD alone, so the
// expected list shows which kinds the log starts from.
TEST(LogPage, StartsFromBranchesRemoteBranchesAndTagsButNotHead) {
    auto repo = TempRepo::with_commits(1);
    repo.git({"checkout", "-q", "-b", "side"});
    repo.commit_all("on side");
    // An orphan branch starts a new root, so its commits cannot be reached from main or side.
    repo.git({"checkout", "-q", "--orphan", "other"});
    auto on_remote = repo.commit_all("on a remote branch");
    repo.git({"update-ref", "refs/remotes/up/other", on_remote});
    auto tagged = repo.commit_all("tagged");
    repo.git({"tag", "t", tagged});
    repo.commit_all("detached");  // on the orphan branch "other", then left
    // git refuses to delete the branch that is checked out, so HEAD is detached first. After that
    // nothing but HEAD holds the last commit.
    repo.git({"checkout", "-q", "--detach"});
    repo.git({"branch", "-D", "other"});
    auto tree = repo.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    // A tag may point to something other than a commit. This one has no history to start from and
    // must not make the read fail.
    repo.git({"tag", "tree-tag", tree});
    auto page = page_of(repo, 0, 500);
    std::vector<std::string> summaries;
    for (const auto& row : page.rows) summaries.push_back(row.summary);
    // Sorted because the test is about which commits appear, not about their order.
    std::ranges::sort(summaries);
    EXPECT_EQ(summaries, (std::vector<std::string>{"commit 1", "on a remote branch", "on side", "tagged"}));
}

TEST(LogPage, AFolderThatIsNoRepositoryFails) {
    test::TempDir dir;
    auto page = log_page(dir.path().string(), 0, 10, {});
    ASSERT_FALSE(page.has_value());
    // Only the start of the message is fixed here; the reason after the colon is left open.
    EXPECT_TRUE(page.error().starts_with("could not open " + dir.path().string() + ": ")) << page.error();
    EXPECT_EQ(log_page("", 0, 10, {}).error(), "path must not be empty");
}

// A single line of five commits by different people. The mixed capitals, the accented name and the
// e-mail hosts are chosen so that each author filter below picks a known few.
struct PeopleHistory {
    TempRepo repo = TempRepo::empty();
    std::map<std::string, std::string> ids =
        test::import_history(repo, {{"c1", {}, 100, "ada lovelace", "ada@example.com"},
                                    {"c2", {"c1"}, 200, "Grace Hopper", "grace@navy.example"},
                                    {"c3", {"c2"}, 300, "Ada Byron", "countess@EXAMPLE.org"},
                                    {"c4", {"c3"}, 400, "Linus", "linus@example.com"},
                                    {"c5", {"c4"}, 500, "ÉMILE", "emile@example.com"}});
    PeopleHistory() { repo.git({"update-ref", "refs/heads/main", ids["c5"]}); }
};

// Imported commits have their name as summary, so this lists a page's rows by the short names used
// in the tables.
std::vector<std::string> messages(const LogPage& page) {
    std::vector<std::string> names;
    for (const auto& row : page.rows) names.push_back(row.summary);
    return names;
}

TEST(LogPage, AFilterPicksCommitsByAuthorAndInclusiveTimes) {
    PeopleHistory h;
    using V = std::vector<std::string>;
    constexpr std::int64_t none = INT64_MIN;  // the table's mark for a time that is not set
    // The author text is looked for in both name and e-mail, and a set time narrows the result
    // further. In the last row "example.com" fits c5, c4 and c1, and the times from 150 to 450
    // leave c4 alone.
    const struct {
        const char* author;  // nullptr: not set
        std::int64_t since, until;
        V expected;
    } cases[] = {
        {"ADA", none, none, V{"c3", "c1"}},     // capitals match a lower-case name
        {"  lovelace\t", none, none, V{"c1"}},  // trimmed
        {"navy", none, none, V{"c2"}},          // part of an e-mail only
        {"example.org", none, none, V{"c3"}},   // an e-mail in capitals
        {"émile", none, none, V{"c5"}},         // Unicode lower-casing
        {"ada lo", none, none, V{"c1"}},        // inner blanks stay
        {"nobody", none, none, V{}},
        {nullptr, 300, 300, V{"c3"}},  // both ends inclusive
        {nullptr, 200, none, V{"c5", "c4", "c3", "c2"}},
        {nullptr, none, 200, V{"c2", "c1"}},
        {nullptr, 400, 300, V{}},  // since after until
        {"example.com", 150, 450, V{"c4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.author ? c.author : "-");
        LogFilter filter;
        // Fields the table marks as unset are left untouched in the filter, which differs from
        // setting an empty text or a limit.
        if (c.author) filter.author = c.author;
        if (c.since != none) filter.since = c.since;
        if (c.until != none) filter.until = c.until;
        auto page = page_of(h.repo, 0, 500, filter);
        EXPECT_EQ(messages(page), c.expected);
        EXPECT_FALSE(page.has_more);
        // Matches need not be parent and child, so a filtered page draws no graph: its rows have
        // blank lane records and it reports one lane, or none when nothing matches.
        EXPECT_EQ(page.lane_count, c.expected.empty() ? 0u : 1u);
        for (const auto& row : page.rows) EXPECT_EQ(lanes_of(row), LaneRecord{});
    }
}

// Skip and limit count matching commits, not commits read. With matches c5, c4 and c1, skip 1
// gives c4 although c5 is right above it, and skip 2 passes over c3 and c2 to reach c1.
TEST(LogPage, AFilteredPageCountsOnlyMatches) {
    PeopleHistory h;
    LogFilter example_com{"example.com", {}, {}};  // c5, c4, c1
    auto first = page_of(h.repo, 0, 1, example_com);
    EXPECT_EQ(messages(first), std::vector<std::string>{"c5"});
    EXPECT_TRUE(first.has_more);
    auto second = page_of(h.repo, 1, 1, example_com);
    EXPECT_EQ(messages(second), std::vector<std::string>{"c4"});
    EXPECT_TRUE(second.has_more);
    auto last = page_of(h.repo, 2, 1, example_com);
    EXPECT_EQ(messages(last), std::vector<std::string>{"c1"});
    EXPECT_FALSE(last.has_more);
    EXPECT_FALSE(last.total.has_value());  // matches are not counted past the page
    // With limit 0 no row is wanted, but has_more still tells that a match exists.
    auto none = page_of(h.repo, 0, 0, example_com);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(none.has_more);
    EXPECT_EQ(none.lane_count, 0u);
    EXPECT_EQ(first.rows[0].refs, (std::vector<RefLabel>{{"main", RefKind::Local}}));
}

// A filter a newer one replaced ends its walk; the history without a filter is not stopped.
TEST(LogPage, AStoppedFilteredWalkIsGivenUp) {
    PeopleHistory h;
    std::stop_source stop;
    // Stop is requested before the call, so the result does not depend on timing. "nobody" matches
    // no commit, so no early page could end the walk instead.
    stop.request_stop();
    auto filtered = log_page(h.repo.path_text(), 0, 10, LogFilter{"nobody", {}, {}}, stop.get_token());
    ASSERT_FALSE(filtered.has_value());
    EXPECT_EQ(filtered.error(), "the read was given up: a newer one replaced it");
    auto plain = log_page(h.repo.path_text(), 0, 10, {}, stop.get_token());
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->rows.size(), 5u);
}

// The author text is trimmed first. If nothing is left and no time is set, the page is the plain
// one, with its graph lanes.
TEST(LogPage, ABlankAuthorWithoutTimesIsTheUnfilteredPage) {
    MergeHistory h;
    auto page = page_of(h.repo, 0, 500, {" \t ", {}, {}});
    EXPECT_EQ(page.lane_count, 2u);
    ASSERT_EQ(page.rows.size(), 4u);
    EXPECT_EQ(lanes_of(page.rows[0]), (LaneRecord{0, {}, {0, 1}, {}}));
}

// Reads a history in pages of two until one empty page past its end: for 6 rows the skips are 0,
// 2, 4 and 6. Without caching, the cached histories are dropped before each page, so each one
// comes from a new walk.
std::vector<std::string> pages_of(const TempRepo& repo, std::uint64_t rows, bool cached) {
    std::vector<std::string> pages;
    for (std::uint64_t skip = 0; skip < rows + 2; skip += 2) {
        if (!cached) forget_cached_histories();
        pages.push_back(json::write_json(page_of(repo, skip, 2), json::Layout::Compact));
    }
    return pages;
}

TEST(LogPage, CachedHistoriesAnswerAsAFreshWalkAndGoWhenTheHistoryChanges) {
    MergeHistory h;
    auto extra =
        test::import_history(h.repo, {{"X", {h.ids["S"]}, 5000}, {"O", {"X", h.ids["M"], h.ids["A"]}, 6000}});
    h.repo.git({"update-ref", "refs/heads/octopus", extra["O"]});
    EXPECT_EQ(pages_of(h.repo, 6, true), pages_of(h.repo, 6, false));

    // Puts the present history into the cache, so that the next read would show the old tip if the
    // moved branch went unnoticed.
    page_of(h.repo, 0, 2);  // cached now
    // N has the latest time and so comes first. M stays reachable through octopus, which makes
    // seven commits in all.
    auto newer = test::import_history(h.repo, {{"N", {h.ids["B"]}, 7000}});
    h.repo.git({"update-ref", "refs/heads/main", newer["N"]});  // a start point moves
    EXPECT_EQ(page_of(h.repo, 0, 1).rows.at(0).id, newer["N"]);
    // No commit appears or goes, but A's row gains a label, so the pages must still be renewed.
    h.repo.git({"tag", "extra", h.ids["A"]});  // one more start point, on a commit already shown
    EXPECT_EQ(pages_of(h.repo, 7, true), pages_of(h.repo, 7, false));
    h.repo.git({"update-ref", "-d", "refs/heads/octopus"});
    EXPECT_EQ(page_of(h.repo, 0, 10).rows.size(), 3u);  // N, B and A: the rest went with the branch
    // Writing a graph changes how commits are read but not the history, so the three rows must
    // stay the same.
    h.repo.git({"commit-graph", "write", "--reachable"});
    EXPECT_EQ(pages_of(h.repo, 3, true), pages_of(h.repo, 3, false));
}

// A shallow clone's cut commits name parents the clone does not have: the log shows them as
// roots, as git does, instead of failing on the missing objects.
TEST(LogPage, AShallowCloneShowsItsCutCommitsWithoutParents) {
    MergeHistory h;
    // With depth 2 the clone gets D and C; C is the cut one, as its parent M stays behind.
    auto more = test::import_history(h.repo, {{"C", {h.ids["M"]}, 5000}, {"D", {"C"}, 6000}});
    h.repo.git({"update-ref", "refs/heads/main", more["D"]});
    test::TempDir dir;
    auto clone = dir / "shallow";
    test::run_git(dir.path(),
                  {"clone", "--quiet", "--depth", "2", "file://" + h.repo.path_text(), clone.string()});
    ASSERT_TRUE(std::filesystem::exists(clone / ".git" / "shallow"));
    // git's own log from the same kinds of references. The format puts a blank after the id even
    // when no parents follow, and the text built below does the same.
    std::string expected =
        test::run_git(clone, {"log", "--format=%H %P", "--topo-order", "--branches", "--remotes", "--tags"});
    // The plain pass runs first, because the commit-graph command of the second pass works on the
    // same clone.
    for (bool with_graph : {false, true}) {
        SCOPED_TRACE(with_graph);
        if (with_graph) test::run_git(clone, {"commit-graph", "write", "--reachable"});
        auto page = log_page(clone.string(), 0, 10, {});
        ASSERT_TRUE(page.has_value()) << page.error();
        std::string shown;
        for (const auto& row : page->rows) {
            shown += row.id + " ";
            for (std::size_t i = 0; i < row.parents.size(); ++i) shown += (i ? " " : "") + row.parents[i];
            shown += "\n";
        }
        EXPECT_EQ(shown, expected);
        ASSERT_EQ(page->rows.size(), 2u);
        // The cut commit is the last row, and with no parents shown it must not leave a lane open
        // towards one.
        EXPECT_TRUE(page->rows.back().outgoing.empty());
    }
}

}  // namespace
}  // namespace morvik::git
