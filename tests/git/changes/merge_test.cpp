// Merges into the current branch and into another, replayed with git; conflicts refused or
// started, and cancelled again.
#include "git/changes/merge.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "git/change_fixtures.hpp"
#include "git/changes/merge_preview.hpp"
#include "support/replay.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// main with two commits; "ahead" one commit past main; "side" from main~1 with a file of its own,
// so merging side into main needs a merge commit.
TempRepo branched_repo() {
    auto repo = TempRepo::with_commits(2);
    repo.git({"switch", "-q", "-c", "ahead"});
    repo.write("ahead.txt", "ahead\n");
    repo.commit_all("ahead");
    repo.git({"switch", "-q", "-c", "side", "main~1"});
    repo.write("side.txt", "side\n");
    repo.commit_all("side");
    // Back on main, so that a request without a target merges into main.
    repo.git({"switch", "-q", "main"});
    return repo;
}

// Builds a request with a full identity that lets the merge fast-forward and refuses conflicts;
// tests that need something else set no_ff or start_conflicts on the result.
MergeRequest request(std::optional<std::string> target, std::string source) {
    return {std::move(target), std::move(source), "Ada Merger", "ada@example.com", false, false};
}

// Reads the bytes as they are, without newline translation. A file that can't be opened gives an
// empty string.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each case merges in a fresh repository, then runs the commands that merge reported in a copy
// taken beforehand. Both must end in the same state, which shows that the reported commands really
// describe what was done.
TEST(Merge, FastForwardsAndMergeCommitsReplayWithGit) {
    struct Case {
        std::string name;
        MergeRequest request;
        // Only the start of the message, since a merge commit's message goes on with an id that
        // isn't known in advance.
        std::string message;
        std::size_t parents;  // of the target's new tip
    };
    const Case cases[] = {
        {"fast-forward of the current branch", request(std::nullopt, "ahead"),
         "Fast-forwarded main to ahead (1 commit).", 1},
        {"merge commit into the current branch", request(std::nullopt, "side"), "Merged side into main as ",
         2},
        {"no-ff on a fast-forwardable source",
         [] {
             auto r = request(std::nullopt, "ahead");
             // Without this flag the same source would fast-forward, as in the first case, and the
             // new tip would have one parent.
             r.no_ff = true;
             return r;
         }(),
         "Merged ahead into main as ", 2},
        {"merge commit into another branch", request("side", "main"), "Merged main into side as ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = branched_repo();
        const std::string target = c.request.target.value_or("main");
        // The copy has to be taken before the merge, or the replay would start from the finished
        // result.
        ReplayCopy copy(repo.path());
        auto done = merge(repo.path_text(), c.request);
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_TRUE(done->message.starts_with(c.message)) << done->message;
        ASSERT_EQ(done->commands.size(), 1u);
        const std::string parents = first_line(repo.git({"log", "-1", "--format=%P", target}));
        // %P prints the parent ids separated by single spaces, so one space means two parents and
        // no space means one.
        EXPECT_EQ(static_cast<std::size_t>(std::count(parents.begin(), parents.end(), ' ') + 1), c.parents);
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
        // An empty status shows that index and work tree agree with the checked-out branch, both
        // when main itself moved and when only side did.
        EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    }
}

TEST(Merge, FastForwardOfAnotherBranchLeavesTheWorkTreeAndNamesTheFullId) {
    auto repo = branched_repo();
    // One commit short of main, so merging main into it is a fast-forward of exactly one commit.
    repo.git({"branch", "behind", "main~1"});
    // An untracked file would block a merge into the checked-out branch. Here the target is
    // another branch, so the file must neither block the merge nor be touched by it.
    repo.write("notes.txt", "mine\n");
    const std::string main = first_line(repo.git({"rev-parse", "main"}));
    ReplayCopy copy(repo.path());
    auto done = merge(repo.path_text(), request("behind", "main"));
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(done->message, "Fast-forwarded behind to main (1 commit).");
    // The id is written out in full, so the command keeps its meaning even after main moves.
    EXPECT_EQ(done->commands, std::vector<std::string>{"git update-ref refs/heads/behind " + main});
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? notes.txt\n");
    // The branch is moved by a ref update alone, yet its reflog entry must read like that of a
    // real fast-forward.
    EXPECT_EQ(first_line(repo.git({"reflog", "-1", "--format=%gs", "behind"})), "merge: fast-forward");
    EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
}

TEST(Merge, MergeCommitOfAnotherBranchHasTheTreeGitMergeTreeWrites) {
    auto repo = branched_repo();
    // Computed before the merge moves side. Afterwards side would already contain ahead, and
    // merge-tree would only return side's own tree, so the comparison would prove nothing.
    const std::string expected = first_line(repo.git({"merge-tree", "--write-tree", "side", "ahead"}));
    auto done = merge(repo.path_text(), request("side", "ahead"));
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(first_line(repo.git({"rev-parse", "side^{tree}"})), expected);
    // The order of the parents matters: first the old tip of side, now side~1, then the merged
    // ahead. The lines after them check that author and committer both come from the request, and
    // that the message is the default one.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%P%n%an <%ae>%n%cn%n%B", "side"}),
              first_line(repo.git({"rev-parse", "side~1"})) + " " +
                  first_line(repo.git({"rev-parse", "ahead"})) +
                  "\nAda Merger <ada@example.com>\nAda Merger\nMerge ahead into side\n\n");
    EXPECT_EQ(first_line(repo.git({"reflog", "-1", "--format=%gs", "side"})), "merge");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

TEST(Merge, UpToDateTouchesNothing) {
    auto repo = branched_repo();
    for (const auto& source : {"main", "main~1"}) {
        auto r = request(std::nullopt, source);
        // Even when a merge commit is demanded, a source that main already contains must not
        // produce one. The two sources are main itself and an ancestor of it.
        r.no_ff = true;
        auto done = merge(repo.path_text(), r);
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(done->message, fmt::format("Already up to date: main has everything in {}.", source));
        EXPECT_TRUE(done->commands.empty());
    }
}

TEST(Merge, RefusalsChangeNothing) {
    struct Case {
        std::string name;
        // Prepares the repository for the case; nullptr leaves it as branched_repo built it.
        std::function<void(const TempRepo&)> before;
        MergeRequest request;
        std::string error;
    };
    const Case cases[] = {
        {"an untracked file blocks", [](const TempRepo& r) { r.write("new.txt", "x\n"); },
         request(std::nullopt, "side"),
         "main has uncommitted changes (new.txt): commit or discard them first"},
        {"seven changed paths show five",
         [](const TempRepo& r) {
             // Written out of order on purpose of the check: the error must list the names sorted,
             // show the first five, a to e, and count the remaining 7 - 5 = 2.
             for (const auto* name : {"g", "b", "f", "a", "e", "c", "d"}) r.write(name, "x\n");
         },
         request(std::nullopt, "ahead"),
         "main has uncommitted changes (a, b, c, d, e and 2 more): commit or discard them first"},
        {"no identity for a merge commit", nullptr,
         [] {
             auto r = request(std::nullopt, "side");
             // A single space counts as no email. The source is side because that merge needs a
             // commit, and so an identity.
             r.author_email = " ";
             return r;
         }(),
         "no commit identity: set a name and email on the profile"},
        {"a missing source", nullptr, request(std::nullopt, "nope"), "no such branch or commit: nope"},
        {"a missing target", nullptr, request("nope", "side"), "no such branch: nope"},
        {"a detached HEAD",
         [](const TempRepo& r) {
             r.git({"switch", "-q", "--detach", "HEAD"});
         },
         request(std::nullopt, "side"), "HEAD is detached: check out the branch to merge into first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = branched_repo();
        if (c.before) c.before(repo);
        // Taken after the case's own setup, so that the comparison at the end sees only what merge
        // did.
        const std::string before = repo_state(repo.path());
        auto done = merge(repo.path_text(), c.request);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.error);
        EXPECT_EQ(repo_state(repo.path()), before);
    }
}

TEST(Merge, AnIgnoredFileDoesNotBlock) {
    auto repo = branched_repo();
    repo.write(".gitignore", "*.log\n");
    // The ignore file is committed first, since it would otherwise be an untracked file itself and
    // block the merge. Only build.log is then left over, and it is ignored.
    repo.commit_all("ignore logs");
    repo.write("build.log", "x\n");
    auto done = merge(repo.path_text(), request(std::nullopt, "side"));
    ASSERT_TRUE(done.has_value()) << done.error();
}

// main and other both change file1.txt and file0.txt.
TempRepo conflicting_repo() {
    auto repo = TempRepo::with_commits(2);
    repo.git({"switch", "-q", "-c", "other"});
    repo.write("file1.txt", "other\n");
    // file0.txt isn't in the common base, so each side adds it, while file1.txt is there and gets
    // edited on both sides. The two therefore conflict in different ways.
    repo.write("file0.txt", "other\n");
    repo.commit_all("other");
    repo.git({"switch", "-q", "main"});
    repo.write("file1.txt", "main\n");
    repo.write("file0.txt", "main\n");
    repo.commit_all("main");
    return repo;
}

TEST(Merge, ConflictsAreRefusedUnlessStartedInTheCurrentBranch) {
    auto repo = conflicting_repo();
    const std::string before = repo_state(repo.path());
    // The target is checked out, so the refusal offers to start the merge. The request hasn't set
    // start_conflicts, so nothing may be written.
    auto refused = merge(repo.path_text(), request(std::nullopt, "other"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "merging other into main conflicts in file0.txt, file1.txt: start it to resolve them. Nothing "
              "changed.");
    repo.git({"switch", "-q", "other"});
    auto elsewhere = request("main", "other");
    // Asking to start the conflicts doesn't help when the target isn't checked out: there is no
    // work tree of main to resolve them in, so the error says to check it out first.
    elsewhere.start_conflicts = true;
    auto other = merge(repo.path_text(), elsewhere);
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(
        other.error(),
        "merging other into main would conflict in file0.txt, file1.txt: check out main and merge there "
        "to resolve them. Nothing changed.");
    // The earlier state was taken with main checked out, so the comparison needs main checked out
    // again.
    repo.git({"switch", "-q", "main"});
    EXPECT_EQ(repo_state(repo.path()), before);
}

TEST(Merge, StartedConflictsWriteTheMessageAndCancelPutsEverythingBack) {
    auto repo = conflicting_repo();
    const std::string clean = repo_state(repo.path());
    auto r = request(std::nullopt, "other");
    // Turns the refusal into a started merge: the call succeeds and leaves conflicts in the work
    // tree.
    r.start_conflicts = true;
    auto started = merge(repo.path_text(), r);
    ASSERT_TRUE(started.has_value()) << started.error();
    EXPECT_EQ(started->message,
              "Merging other into main: 2 files with conflicts. Resolve them, then commit.");
    // The name is quoted because it holds a space, and the email isn't because the shell needs no
    // quotes for it.
    EXPECT_EQ(
        started->commands,
        std::vector<std::string>{"git -c 'user.name=Ada Merger' -c user.email=ada@example.com merge --no-ff "
                                 "-m 'Merge other into main' other"});
    // Compares the whole file, so a commented list of conflicted paths, such as git merge adds
    // after the message, would fail here.
    EXPECT_EQ(read_file(repo.path() / ".git" / "MERGE_MSG"), "Merge other into main\n");
    // AA marks a file that both sides added and UU one that both sides modified.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "AA file0.txt\nUU file1.txt\n");
    EXPECT_NE(read_file(repo.path() / "file1.txt").find("<<<<<<<"), std::string::npos);

    // The same request was open to a conflict refusal before. Now the unfinished merge must be
    // reported instead, so that check has to come first.
    auto again = merge(repo.path_text(), request(std::nullopt, "other"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "another operation (merge, rebase, …) is in progress");

    // Copied while the merge is still unfinished, because git merge --abort fails in a repository
    // that has no merge to abort.
    ReplayCopy copy(repo.path());
    auto cancelled = cancel_merge(repo.path_text());
    ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
    EXPECT_EQ(cancelled->message, "Aborted the merge: everything is back as it was before it.");
    EXPECT_EQ(cancelled->commands, std::vector<std::string>{"git merge --abort"});
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    // The state must equal the one from before the merge was started, not just look clean in git
    // status.
    EXPECT_EQ(repo_state(repo.path()), clean);
    EXPECT_EQ(copy.replay(cancelled->commands), clean);
}

TEST(Merge, CancelNeedsAMerge) {
    auto repo = TempRepo::with_commits(1);
    auto done = cancel_merge(repo.path_text());
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), "no merge is in progress");
    // A bare repository has no merge in progress either, but the missing working tree is the
    // reason that must be given.
    auto bare = TempRepo::bare();
    auto in_bare = cancel_merge(bare.path_text());
    ASSERT_FALSE(in_bare.has_value());
    EXPECT_EQ(in_bare.error(), "a bare repository has no working tree");
}

// story.txt renamed to tale.txt with one line of 40 changed on main, its last line changed on
// feature beside 1,100 other changed files, and one line both sides changed in notes.txt: git
// pairs the rename up, so notes.txt is the only conflict.
TempRepo rename_among_many_changes() {
    auto repo = TempRepo::with_commits(1);
    std::string story;
    // Forty distinct lines, so that changing one of them leaves the file similar enough for git to
    // recognise it under another name.
    for (int i = 1; i <= 40; ++i) story += fmt::format("line {} of the story\n", i);
    repo.write("story.txt", story);
    repo.write("notes.txt", "first\nsecond\n");
    for (int i = 0; i < 1100; ++i) repo.write(fmt::format("many/f{:04}.txt", i), "before\n");
    repo.commit_all("base");
    repo.git({"switch", "-q", "-c", "feature"});
    std::string theirs = story;
    // Changes the last line, while main changes the first. The two edits are far apart and merge
    // cleanly once the rename is recognised; if it weren't, story.txt would be an additional
    // conflict, deleted on one side and modified on the other.
    theirs.replace(theirs.rfind("line 40"), 7, "LINE 40");
    repo.write("story.txt", theirs);
    repo.write("notes.txt", "first\nsecond (feature)\n");
    for (int i = 0; i < 1100; ++i) repo.write(fmt::format("many/f{:04}.txt", i), "after\n");
    repo.commit_all("feature");
    repo.git({"switch", "-q", "main"});
    repo.git({"mv", "story.txt", "tale.txt"});
    std::string ours = story;
    ours.replace(0, 6, "LINE 1");
    repo.write("tale.txt", ours);
    // Both branches rewrite the second line differently, which gives the one real conflict.
    repo.write("notes.txt", "first\nsecond (main)\n");
    repo.commit_all("rename");
    return repo;
}

// Runs git and returns its output whatever the exit code, unlike TempRepo::git, which throws on
// failure. Callers need this for commands that are expected to exit non-zero, such as a conflicted
// merge.
std::string git_out(const std::filesystem::path& repo, const std::vector<std::string>& args) {
    test::RunOptions options;
    options.cwd = repo;
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv, options).out;
}

TEST(Merge, ARenamedAndEditedFileAmongManyChangesConflictsAsGitMergeDoes) {
    auto repo = rename_among_many_changes();
    ReplayCopy copy(repo.path());
    auto started = request(std::nullopt, "feature");
    started.start_conflicts = true;
    auto done = merge(repo.path_text(), started);
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(done->message, "Merging feature into main: 1 file with conflicts. Resolve them, then commit.");
    // git's own merge of the same branches in the copy supplies the expected result.
    git_out(copy.path(),
            {"-c", "user.name=Ada", "-c", "user.email=ada@example.com", "merge", "-q", "feature"});
    // The first command lists the unmerged paths; the second shows the index entries of both
    // names, so a rename that was missed would show up as a difference.
    for (const auto& look : std::vector<std::vector<std::string>>{
             {"diff", "--name-only", "--diff-filter=U"}, {"ls-files", "-s", "tale.txt", "story.txt"}}) {
        SCOPED_TRACE(look.front());
        EXPECT_EQ(git_out(repo.path(), look), git_out(copy.path(), look));
    }
    EXPECT_EQ(read_file(repo.path() / "tale.txt"), read_file(copy.path() / "tale.txt"));
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "story.txt"));
}

// The preview follows git's limit settings: merge.renameLimit before diff.renameLimit, and a
// limit of 0 or none is git's 7000.
TEST(MergePreview, FollowsGitsRenameLimitsOnAMergeWithManyChanges) {
    auto repo = rename_among_many_changes();
    const std::vector<std::vector<std::string>> settings[] = {
        {},
        {{"diff.renameLimit", "10"}, {"merge.renameLimit", "5000"}},
        {{"diff.renameLimit", "3000"}},
        {{"diff.renameLimit", "10"}, {"merge.renameLimit", "0"}},
    };
    for (const auto& set : settings) {
        SCOPED_TRACE(set.empty() ? "none" : set.back().front() + "=" + set.back().back());
        // All rounds share one repository, so the settings of the previous round must go first.
        // Unsetting a key that isn't set makes git exit non-zero, which git_out lets pass.
        for (const auto& key : {"diff.renameLimit", "merge.renameLimit"})
            git_out(repo.path(), {"config", "--unset", key});
        for (const auto& pair : set) repo.git({"config", pair.front(), pair.back()});
        auto preview = preview_merge(repo.path_text(), std::nullopt, "feature");
        ASSERT_TRUE(preview.has_value()) << preview.error();
        ASSERT_TRUE(std::holds_alternative<MergeConflicts>(*preview));
        std::string listed;
        // Ends each path with a newline, the form in which merge-tree prints them.
        for (const auto& file : std::get<MergeConflicts>(*preview).files) listed += file + "\n";
        const std::string oracle =
            git_out(repo.path(), {"merge-tree", "--write-tree", "--name-only", "main", "feature"});
        // The output is a tree id on the first line, then the conflicted paths, a blank line and
        // messages. With a 40-digit id and only notes.txt listed, the first newline is at 40 and
        // the blank line starts at 50, so 50 - 40 = 10 characters from 41 give "notes.txt" and its
        // newline.
        EXPECT_EQ(listed, oracle.substr(oracle.find('\n') + 1, oracle.find("\n\n") - oracle.find('\n')));
    }
}

}  // namespace
}  // namespace morvik::git
