/*
 * Checks which branches contain a commit, which hold it on their first-parent line, and through
 * which merges it came into the others. The first tests spell out the expected labels for one
 * small merged history. The nested-merge test instead works out the answers by asking git branch
 * by branch, and compares the two for each commit. It repeats that comparison after writing a
 * commit-graph, after editing a level in that file and after adding newer commits; these steps
 * build on one another in one repository, so their order matters.
 */
#include "git/history/commit_context.hpp"

#include <git2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "git/history_fixture.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// A failed call is recorded as a test failure and gives an empty context, so the calling test goes
// on and its own comparisons fail too. The error text is read only when the check fails, as a
// result that holds a value has no error to read.
CommitContext context_of(const TempRepo& repo, const std::string& id) {
    auto context = commit_context(repo.path_text(), id);
    EXPECT_TRUE(context.has_value()) << context.error();
    return context.value_or(CommitContext{});
}

RefLabel local(const std::string& name) {
    return {name, RefKind::Local};
}
// The name includes the remote, as in "origin/main"; context_by_git puts "refs/remotes/" before it
// to get the full reference.
RefLabel remote(const std::string& name) {
    return {name, RefKind::Remote};
}

using Labels = std::vector<RefLabel>;

// main: A - B - M - N, where M merges feature (A - F1 - F2) in; origin/main sits at M.
struct MergedFeature {
    // Must stay declared before ids: members are initialized in this order, and the import that
    // fills ids writes into this repository.
    TempRepo repo = TempRepo::empty();
    // Each entry gives a name, the parents by name and a commit time. The first parent listed is
    // the first parent in git, so M's line goes on to B and not to F2.
    std::map<std::string, std::string> ids = test::import_history(repo, {{"A", {}, 100},
                                                                         {"B", {"A"}, 200},
                                                                         {"F1", {"A"}, 300},
                                                                         {"F2", {"F1"}, 400},
                                                                         {"M", {"B", "F2"}, 500},
                                                                         {"N", {"M"}, 600}});
    MergedFeature() {
        repo.git({"update-ref", "refs/heads/main", ids["N"]});
        repo.git({"update-ref", "refs/heads/feature", ids["F2"]});
        repo.git({"update-ref", "refs/remotes/origin/main", ids["M"]});
        // No expected list below has a label for origin/HEAD: this symbolic reference must not
        // show up as one more branch beside origin/main.
        repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
        // F1 carries a tag, yet its expected context names branches alone.
        repo.git({"tag", "v1", ids["F1"]});
    }
};

// N is main's tip and nothing else reaches it. M is origin/main's tip and N's first parent, so it
// lies on the lines of both branches and no merge is reported for it.
TEST(CommitContext, TheTipOfABranchIsOnItsLine) {
    MergedFeature h;
    auto context = context_of(h.repo, h.ids["N"]);
    EXPECT_EQ(context.on_line_of, Labels{local("main")});
    EXPECT_TRUE(context.merged.empty());
    EXPECT_EQ(context.contained_in, Labels{local("main")});

    auto at_merge = context_of(h.repo, h.ids["M"]);
    // The parentheses around the list are needed: without them the preprocessor would split the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(at_merge.on_line_of, (Labels{local("main"), remote("origin/main")}));
    EXPECT_EQ(at_merge.contained_in, (Labels{local("main"), remote("origin/main")}));
}

// F1 and F2 lie on feature's own line, but main's line runs N, M, B, A and passes them by. M is
// the commit of that line that brought them in, for main and for origin/main alike.
TEST(CommitContext, AFeatureCommitCameIntoMainThroughItsMerge) {
    MergedFeature h;
    for (const char* name : {"F1", "F2"}) {
        SCOPED_TRACE(name);
        auto context = context_of(h.repo, h.ids[name]);
        EXPECT_EQ(context.on_line_of, Labels{local("feature")});
        ASSERT_EQ(context.merged.size(), 1u);  // one entry, reached from main and from origin/main
        const MergeLink& link = context.merged[0];
        EXPECT_EQ(link.merge, h.ids["M"]);
        EXPECT_EQ(link.short_id, h.ids["M"].substr(0, 7));
        EXPECT_EQ(link.summary, "M");
        EXPECT_EQ(link.into, (Labels{local("main"), remote("origin/main")}));
        EXPECT_EQ(context.contained_in, (Labels{local("feature"), local("main"), remote("origin/main")}));
    }
}

// feature's line runs F2, F1, A, so the root is on the first-parent line of all three branches. B
// came after feature had left main, so feature neither contains it nor has it on its line.
TEST(CommitContext, AnOldCommitOfTheFirstParentLineIsOnEveryBranchThatHoldsItSo) {
    MergedFeature h;
    auto context = context_of(h.repo, h.ids["A"]);
    EXPECT_EQ(context.on_line_of, (Labels{local("feature"), local("main"), remote("origin/main")}));
    EXPECT_TRUE(context.merged.empty());
    // An abbreviated id is accepted here as well as a full one.
    auto b = context_of(h.repo, h.ids["B"].substr(0, 8));
    EXPECT_EQ(b.on_line_of, (Labels{local("main"), remote("origin/main")}));
    EXPECT_EQ(b.contained_in, (Labels{local("main"), remote("origin/main")}));
}

// L is a child of A that only a tag reaches. The lookup still succeeds and gives three empty
// lists, not an error.
TEST(CommitContext, ACommitOnNoBranchHasAnEmptyContext) {
    MergedFeature h;
    auto lone = test::import_history(h.repo, {{"L", {h.ids["A"]}, 700}});
    h.repo.git({"tag", "lonely", lone["L"]});
    auto context = context_of(h.repo, lone["L"]);
    EXPECT_TRUE(context.on_line_of.empty());
    EXPECT_TRUE(context.merged.empty());
    EXPECT_TRUE(context.contained_in.empty());
}

// What git says of the commit's context, branch by branch, in the same order.
CommitContext context_by_git(const TempRepo& repo, const std::string& commit, const Labels& branches) {
    // rev-parse ends its output with a newline; the first 40 characters are the id alone.
    auto rev = [&](const std::string& r) { return repo.git({"rev-parse", r}).substr(0, 40); };
    auto is_ancestor = [&](const std::string& a, const std::string& b) {
        // git answers through the exit code, 0 for yes, so this runs the program directly to read
        // it. A commit counts as its own ancestor, which lets a branch tip pass the test for
        // containing itself.
        return test::run_program({"git", "-C", repo.path_text(), "merge-base", "--is-ancestor", a, b})
                   .exit_code == 0;
    };
    CommitContext context;
    for (const RefLabel& branch : branches) {
        std::string ref =
            branch.kind == RefKind::Local ? "refs/heads/" + branch.name : "refs/remotes/" + branch.name;
        std::string tip = rev(ref);
        if (!is_ancestor(commit, tip)) continue;
        context.contained_in.push_back(branch);
        // Lists the branch's first-parent line from the tip downwards, leaving out what the commit
        // itself reaches. For F1 on main in MergedFeature this gives N, M, B: A is left out as an
        // ancestor of F1.
        std::string listed = repo.git({"rev-list", "--first-parent", tip, "^" + commit});
        std::vector<std::string> line;
        // Each id takes 41 characters, 40 digits and a newline.
        for (std::size_t at = 0; at + 40 <= listed.size(); at += 41) line.push_back(listed.substr(at, 40));
        // The list is empty when the commit is the tip. Otherwise the commit is on the line
        // exactly when the last listed commit has it as first parent: for A on main the list ends
        // at B, whose first parent is A. For F1 it also ends at B, but B's first parent is not F1,
        // so a merge is looked for.
        if (line.empty() || rev(line.back() + "^1") == commit) {
            context.on_line_of.push_back(branch);
            continue;
        }
        // The tip is known to contain the commit, so it is a valid start. The line runs from new
        // to old, so the last id that still contains the commit is the oldest one, the merge that
        // brought it in: of N, M, B for F1, that is M.
        std::string merge = line.front();
        for (const auto& id : line)
            if (is_ancestor(commit, id)) merge = id;
        // Branches that took the commit in through the same merge share one entry. Entries stand
        // in the order in which the branches first lead to them.
        auto known = std::ranges::find(context.merged, merge, &MergeLink::merge);
        if (known != context.merged.end()) {
            known->into.push_back(branch);
        } else {
            std::string summary = repo.git({"log", "-1", "--format=%s", merge});
            // Drops the newline that git log prints after the summary.
            summary.pop_back();
            context.merged.push_back({merge, merge.substr(0, 7), summary, {branch}});
        }
    }
    return context;
}

// Writes 0, "not computed", as the topological level of one commit in the commit-graph file, as
// graphs of old git versions hold it.
void clear_level(const std::filesystem::path& graph_file, const std::string& id) {
    // Finds the commit's record through the file's chunk table and clears the level inside it. The
    // commit must be in the graph, as the search through the id list stops only at a match.
    std::string bytes = test::read_file(graph_file);
    // Reads an n-byte number with its highest byte first, the order the file uses.
    auto be = [&](std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    std::size_t lookup = 0, data = 0;
    // The chunk table starts after the 8-byte header. Each entry is a 4-byte name and an 8-byte
    // offset, and an entry with a zero name ends the table.
    for (std::size_t entry = 8; be(entry, 4) != 0; entry += 12) {
        if (bytes.compare(entry, 4, "OIDL") == 0) lookup = be(entry + 4, 8);
        if (bytes.compare(entry, 4, "CDAT") == 0) data = be(entry + 4, 8);
    }
    git_oid oid;
    git_oid_fromstr(&oid, id.c_str());
    // Ids are 20 bytes each, and a commit's place in the id list is also the place of its record
    // in the commit data.
    std::size_t index = 0;
    while (bytes.compare(lookup + index * 20, 20, reinterpret_cast<const char*>(oid.id), 20) != 0) ++index;
    // A record has 36 bytes: the tree id (20), two parent positions (4 each), then 8 bytes shared
    // by the level, in the upper 30 bits, and the commit time, in the lower 34. The level is thus
    // three whole bytes and the top six bits of the fourth.
    std::size_t level = data + index * 36 + 28;
    bytes[level] = 0;
    bytes[level + 1] = 0;
    bytes[level + 2] = 0;
    bytes[level + 3] = static_cast<char>(bytes[level + 3] & 0x03);  // keep the time's upper bits
    // git leaves the graph file read-only, so the owner needs write permission before it can be
    // written back.
    std::filesystem::permissions(graph_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    test::write_file(graph_file, bytes);
}

// Nesting makes one commit arrive by different merges. S1 came into main and origin/main through
// M2, but into topic through MT, so its context has two merge entries, while origin/sub has it on
// its own line.
TEST(CommitContext, AgreesWithGitOnEveryCommitOfNestedMerges) {
    // main: A B M2 C M3; topic: T1 T2 (merged at M2, after taking sub S1 at MT); side: D, merged at M3
    // from a point before B, with the second parents nested.
    TempRepo repo = TempRepo::empty();
    auto ids = test::import_history(repo, {{"A", {}, 100},
                                           {"B", {"A"}, 200},
                                           {"T1", {"A"}, 300},
                                           {"S1", {"T1"}, 350},
                                           {"T2", {"T1"}, 400},
                                           {"MT", {"T2", "S1"}, 450},
                                           {"M2", {"B", "MT"}, 500},
                                           {"C", {"M2"}, 600},
                                           {"D", {"A"}, 650},
                                           {"M3", {"C", "D"}, 700},
                                           {"E", {"D"}, 800}});
    repo.git({"update-ref", "refs/heads/main", ids["M3"]});
    repo.git({"update-ref", "refs/heads/topic", ids["MT"]});
    repo.git({"update-ref", "refs/heads/side", ids["E"]});
    repo.git({"update-ref", "refs/remotes/origin/main", ids["M2"]});
    repo.git({"update-ref", "refs/remotes/origin/sub", ids["S1"]});
    // Written in the order a context lists them, local branches before remote ones and each group
    // by name, since the lists are compared with their order.
    const Labels branches{local("main"), local("side"), local("topic"), remote("origin/main"),
                          remote("origin/sub")};
    // Captures ids by reference, so commits added to the map later are checked by later calls too.
    auto agree_on_every_commit = [&] {
        for (const auto& [name, id] : ids) {
            SCOPED_TRACE(name);
            auto ours = context_of(repo, id);
            auto theirs = context_by_git(repo, id, branches);
            EXPECT_EQ(ours.contained_in, theirs.contained_in);
            EXPECT_EQ(ours.on_line_of, theirs.on_line_of);
            // Stops this run of the lambda on a mismatch, so the loop below cannot index past the
            // shorter list.
            ASSERT_EQ(ours.merged.size(), theirs.merged.size());
            for (std::size_t i = 0; i < ours.merged.size(); ++i) {
                EXPECT_EQ(ours.merged[i].merge, theirs.merged[i].merge);
                EXPECT_EQ(ours.merged[i].summary, theirs.merged[i].summary);
                EXPECT_EQ(ours.merged[i].into, theirs.merged[i].into);
            }
        }
    };
    agree_on_every_commit();
    repo.git({"commit-graph", "write", "--reachable"});  // parents and levels now come from the graph
    agree_on_every_commit();
    // A root without a computed level: levels cannot bound the search below the commits above it.
    clear_level(repo.path() / ".git/objects/info/commit-graph", ids["A"]);
    agree_on_every_commit();
    // Commits newer than the graph: some questions are bounded by levels, others walked.
    auto newer = test::import_history(repo, {{"N1", {ids["E"]}, 900}, {"N2", {ids["M3"], "N1"}, 1000}});
    // N2 has M3 as first parent and N1, a child of E, as second. E thus comes into main for the
    // first time, through N2, while D still counts as merged at M3.
    repo.git({"update-ref", "refs/heads/main", newer["N2"]});
    ids.insert(newer.begin(), newer.end());
    agree_on_every_commit();
}

// The first text is not hexadecimal; the second has the form of a full id but no object behind it.
// Both give the same message.
TEST(CommitContext, RefusesAnIdThatNamesNoCommit) {
    MergedFeature h;
    EXPECT_EQ(commit_context(h.repo.path_text(), "xyz1").error(), "no such commit");
    EXPECT_EQ(commit_context(h.repo.path_text(), std::string(40, 'f')).error(), "no such commit");
}

}  // namespace
}  // namespace morvik::git
