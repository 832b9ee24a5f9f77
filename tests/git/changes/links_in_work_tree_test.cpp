// Links in the work tree: every changing operation replaces a link, never writes, creates or
// deletes through it. Each case runs on a repository with an "outside" folder beside it, whose
// bytes must not change, and git does the same on a copy of the fixture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "git/change_fixtures.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/merge.hpp"
#include "git/changes/reset.hpp"
#include "git/changes/stage.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/kept/kept_restore.hpp"
#include "git/stashes/stash.hpp"
#include "support/folder_listing.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// A repository with a.txt, b.txt and dir/f.txt committed, and beside it "outside" with files of
// the same names, so a write through a link would land on one of them.
struct LinkFixture {
    // Declared before outside, whose initializer calls repo.path(): members are built in the order
    // they are declared, so swapping the two would read a repository that doesn't exist yet.
    TempRepo repo = TempRepo::empty();
    // A sibling of the work tree, so a link at the top of the tree with the target
    // ../outside/a.txt resolves to the a.txt in here.
    fs::path outside = repo.path().parent_path() / "outside";

    // The outside files differ in text from their committed namesakes ("outside a" against "head
    // a"), so a write through a link shows up as changed bytes. dir/mine.txt has no counterpart in
    // the repository, so a delete that follows a link to dir shows up too.
    LinkFixture() {
        repo.write("a.txt", "head a\n");
        repo.write("b.txt", "b\n");
        repo.write("dir/f.txt", "head f\n");
        repo.commit_all("one");
        write_file(outside / "a.txt", "outside a\n");
        write_file(outside / "dir/f.txt", "outside f\n");
        write_file(outside / "dir/mine.txt", "mine\n");
    }
    // Whatever stands at the path goes first, a whole folder included, because create_symlink
    // fails on a path that exists. remove_all accepts a missing path, so this also makes links at
    // new names. The target is stored as given and is resolved from the folder that holds the
    // link, not from the current folder.
    void replace_by_link(const std::string& relative, const std::string& target) const {
        fs::remove_all(repo.path() / relative);
        fs::create_symlink(target, repo.path() / relative);
    }
    std::string path() const { return repo.path_text(); }
};

// A command line of an answer, run by the shell in the copy, as git's side of the comparison.
void run_line(const TempRepo& repo, const std::string& line) {
    RunOptions options;
    options.cwd = repo.path();
    // System and global configuration are shut out and the identity and language are fixed, so
    // what git does in the copy doesn't depend on the settings of the machine running the tests.
    options.env = {{"GIT_CONFIG_NOSYSTEM", "1"},
                   {"GIT_CONFIG_GLOBAL", "/dev/null"},
                   {"LC_ALL", "C"},
                   {"GIT_AUTHOR_NAME", "Test Author"},
                   {"GIT_AUTHOR_EMAIL", "author@example.com"},
                   {"GIT_COMMITTER_NAME", "Test Author"},
                   {"GIT_COMMITTER_EMAIL", "author@example.com"}};
    const ProgramRun run = run_program({"sh", "-c", line}, options);
    // A failing line is reported with its text and error output but doesn't stop the test, so the
    // comparisons after it still run and show how the two trees differ.
    EXPECT_EQ(run.exit_code, 0) << line << ": " << run.err;
}

// The answer's command lines, but the kept reference's: it names a commit only ours has.
void run_equivalent_lines(const TempRepo& copy, const equiv::Outcome& done) {
    for (const auto& line : done.commands)
        if (!line.starts_with("git update-ref ")) run_line(copy, line);
}

// Takes the last name listed, so it relies on kept_names putting the newest at the end. Nothing
// kept gives nullopt, which the tests assert against before they use the name.
std::optional<std::string> newest_kept(const TempRepo& repo) {
    const auto names = lines_of(kept_names(repo));
    if (names.empty()) return std::nullopt;
    return names.back();
}

// One way of swapping tracked paths for links. A shape is made in both fixtures of a case, so that
// ours and git start from the same tree.
struct LinkShape {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // path, target

    void make_in(const LinkFixture& f) const {
        for (const auto& [at, target] : links) f.replace_by_link(at, target);
    }
};

// The third shape points at b.txt inside the tree, so a write through it would leave the outside
// folder alone and damage a tracked file; the comparison of the work trees catches that one. The
// shapes that swap dir put dir/f.txt, a tracked path, below a link.
const LinkShape link_shapes[] = {
    {"file to outside", {{"a.txt", "../outside/a.txt"}}},
    {"folder to outside", {{"dir", "../outside/dir"}}},
    {"file to another tracked file", {{"a.txt", "b.txt"}}},
    {"file and folder", {{"a.txt", "../outside/a.txt"}, {"dir", "../outside/dir"}}},
};

// One operation under test and git's counterpart. An empty git_line means the command lines in the
// outcome are run on the copy; otherwise git_line is run in their place.
struct Operation {
    std::string name;
    // Ours on the fixture; answers the outcome (whose lines git runs on the copy) or an error.
    std::function<Result<equiv::Outcome>(const LinkFixture&)> ours;
    // git's own command line, when the answer's lines are not git's side.
    std::string git_line;
};

// The operations that must give back HEAD's content. They are called without a list of paths, so
// they cover the whole work tree, and each has to leave a kept reference behind, which the test
// restores from afterwards.
const Operation discarding_operations[] = {
    {"discard_changes", [](const LinkFixture& f) { return git::discard_paths(f.path(), std::nullopt); }, ""},
    {"discard_unstaged",
     [](const LinkFixture& f) { return git::discard_unstaged_paths(f.path(), std::nullopt); }, ""},
    {"hard reset",
     [](const LinkFixture& f) -> Result<equiv::Outcome> {
         // As the reset command does: the work is kept first.
         if (auto kept = git::keep_uncommitted_work(f.path()); !kept) return fail(kept.error());
         // rev-parse ends its output with a newline; the first 40 characters are the bare commit
         // id that reset_branch is given.
         return git::reset_branch(f.path(), f.repo.git({"rev-parse", "HEAD"}).substr(0, 40), "hard");
     },
     "git reset -q --hard HEAD"},
};

// Runs the three operations on the four shapes, twelve pairs, each on two new fixtures. One gets
// our operation and the other git's commands, and both must end up alike. Restoring the kept work
// must then bring the links back.
TEST(LinksInTheWorkTree, DiscardsAndTheHardResetReplaceTheLinkAndTheKeptWorkRestores) {
    for (const auto& op : discarding_operations)
        for (const auto& shape : link_shapes) {
            SCOPED_TRACE(op.name + ", " + shape.name);
            LinkFixture ours, copy;
            for (const auto* f : {&ours, &copy}) shape.make_in(*f);
            // Both listings are taken once the links are in place: outside_before must hold to the
            // end, and work_before is the state that restoring the kept work has to reproduce.
            const auto outside_before = folder_listing(ours.outside);
            const auto work_before = folder_listing(ours.repo.path());

            auto done = op.ours(ours);
            // An ASSERT, not an EXPECT, because the lines below dereference done; on a failure the
            // whole test ends here, with the remaining pairs not run.
            ASSERT_TRUE(done.has_value()) << done.error();
            if (op.git_line.empty())
                run_equivalent_lines(copy.repo, *done);
            else
                run_line(copy.repo, op.git_line);

            EXPECT_EQ(folder_listing(ours.outside), outside_before);
            EXPECT_EQ(folder_listing(copy.outside), outside_before);
            EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
            EXPECT_EQ(ours.repo.git({"status", "--porcelain"}), copy.repo.git({"status", "--porcelain"}));
            // The line before only shows that both sides agree. An empty status also shows that
            // the links are gone, HEAD's files are back and nothing untracked was left over.
            EXPECT_EQ(ours.repo.git({"status", "--porcelain"}), "");

            auto kept = newest_kept(ours.repo);
            ASSERT_TRUE(kept.has_value());
            auto restored = git::restore_kept_ref(ours.path(), *kept);
            ASSERT_TRUE(restored.has_value()) << restored.error();
            // The links must come back as links in the work tree, while the next line checks that
            // putting them back wrote nothing to their targets.
            EXPECT_EQ(folder_listing(ours.repo.path()), work_before);
            EXPECT_EQ(folder_listing(ours.outside), outside_before);
        }
}

TEST(LinksInTheWorkTree, AHardResetLeavesAnUntrackedLinkAndWhatItPointsToAlone) {
    // A commit without dir: the reset takes dir/f.txt out of the index; git leaves the link that
    // replaced dir, and never deletes the outside dir/f.txt through it.
    LinkFixture ours, copy;
    // Commits the removal of dir, then steps back one commit so that dir/f.txt is tracked again
    // before the link takes the folder's place. The commit "no dir" stays reachable through the
    // reflog.
    for (auto* f : {&ours, &copy}) {
        f->repo.git({"rm", "-q", "-r", "dir"});
        f->repo.commit_all("no dir");
        f->repo.git({"reset", "-q", "--hard", "HEAD~1"});
        f->replace_by_link("dir", "../outside/dir");
    }
    const auto outside_before = folder_listing(ours.outside);
    // HEAD@{1} is where HEAD stood before its last move, the reset to HEAD~1, so it names the
    // commit "no dir". The same id is used in the copy below, which works because both fixtures
    // produce identical commits.
    const std::string no_dir = ours.repo.git({"rev-parse", "HEAD@{1}"}).substr(0, 40);
    auto done = git::reset_branch(ours.path(), no_dir, "hard");
    ASSERT_TRUE(done.has_value()) << done.error();
    copy.repo.git({"reset", "-q", "--hard", no_dir});
    EXPECT_EQ(folder_listing(ours.outside), outside_before);
    EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
    // The reset took dir/f.txt out of the index, so the link is now untracked. git prints it as
    // "dir" without a trailing slash because it is a link, not a folder.
    EXPECT_EQ(ours.repo.git({"status", "--porcelain"}), "?? dir\n");
}

// Whether a shape can be stashed is not written down in the table: git's own exit code on the copy
// decides it, and ours has to succeed or refuse along with it. Where both succeed, the stash is
// popped again and must restore the links.
TEST(LinksInTheWorkTree, StashWithUntrackedFilesStashesTheLinkAndPutsHeadsFileInItsPlace) {
    for (const auto& shape : link_shapes) {
        SCOPED_TRACE(shape.name);
        LinkFixture ours, copy;
        for (const auto* f : {&ours, &copy}) shape.make_in(*f);
        const auto outside_before = folder_listing(ours.outside);
        const auto work_before = folder_listing(ours.repo.path());
        auto done = git::stash(ours.path(), "", git::StashUntracked::Included, "", "");
        RunOptions options;
        options.cwd = copy.repo.path();
        const bool git_stashed = run_program({"git", "stash", "push", "-q", "-u"}, options).exit_code == 0;
        EXPECT_EQ(done.has_value(), git_stashed) << (done ? done->message : done.error());
        EXPECT_EQ(folder_listing(ours.outside), outside_before);
        EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
        if (!done) {
            // git refuses a tracked path beyond a link; so do we, and nothing changed.
            EXPECT_EQ(done.error(), "'dir/f.txt' is beyond a symbolic link; nothing was stashed");
            EXPECT_EQ(folder_listing(ours.repo.path()), work_before);
            EXPECT_EQ(ours.repo.git({"stash", "list"}), "");
            continue;
        }
        // stash@{0} is read next, so the absence of stash@{1} means that exactly one entry was
        // made.
        EXPECT_EQ(ours.repo.git({"stash", "list"}).find("stash@{1}"), std::string::npos);
        // The raw form lists modes and object ids, so a link stashed as an ordinary file, or with
        // its target's bytes for content, would differ from git's entry even if the names matched.
        EXPECT_EQ(ours.repo.git({"stash", "show", "--raw", "stash@{0}"}),
                  copy.repo.git({"stash", "show", "--raw", "stash@{0}"}));
        EXPECT_EQ(ours.repo.git({"status", "--porcelain"}), "");

        auto applied = git::apply_stash(ours.path(), 0, git::StashApply::Pop);
        ASSERT_TRUE(applied.has_value()) << applied.error();
        copy.repo.git({"stash", "pop", "-q"});
        // Popping must turn HEAD's files back into the links that stood there before the stash,
        // and the following lines hold the result against git's pop and the outside folder.
        EXPECT_EQ(folder_listing(ours.repo.path()), work_before);
        EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
        EXPECT_EQ(folder_listing(ours.outside), outside_before);
    }
}

// The stash holds two changes: a.txt as a link, which applies cleanly, and b.txt, which conflicts.
// Undoing the attempt has to put a.txt back as a file without following the link that the stash
// brought in.
TEST(LinksInTheWorkTree, AStashThatDoesNotApplyIsUndoneWithoutWritingThroughTheLinkItBrought) {
    LinkFixture f;
    f.replace_by_link("a.txt", "../outside/a.txt");
    f.repo.write("b.txt", "stashed b\n");
    ASSERT_TRUE(git::stash(f.path(), "", git::StashUntracked::Left, "", "").has_value());
    // Makes the conflict: b.txt was "b" when the stash was made, is "stashed b" in the stash and
    // "committed b" in HEAD, so both sides changed the same line.
    f.repo.write("b.txt", "committed b\n");
    f.repo.commit_all("b");
    const auto outside_before = folder_listing(f.outside);
    const auto work_before = folder_listing(f.repo.path());
    auto applied = git::apply_stash(f.path(), 0, git::StashApply::Keep);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error(),
              "stash@{0} can't be applied here: its changes conflict with what is checked out. Nothing was "
              "changed; it is still there.");
    EXPECT_EQ(folder_listing(f.outside), outside_before);
    // The listing was taken after the commit and before the apply, so a.txt must be HEAD's file
    // again and b.txt must hold "committed b", without conflict markers.
    EXPECT_EQ(folder_listing(f.repo.path()), work_before);
    EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "");
}

// The link stands at the very file the merge conflicts in, so cancelling has to write that path.
// Both sides are prepared alike, and the command lines of our answer are replayed on the copy.
TEST(LinksInTheWorkTree, CancellingAMergeReplacesALinkAtTheConflictedFile) {
    LinkFixture ours, copy;
    for (auto* f : {&ours, &copy}) {
        f->repo.write("file1.txt", "base\n");
        f->repo.commit_all("base");
        start_conflicted_merge(f->repo);
        f->replace_by_link("file1.txt", "../outside/a.txt");
    }
    const auto outside_before = folder_listing(ours.outside);
    auto done = git::cancel_merge(ours.path());
    ASSERT_TRUE(done.has_value()) << done.error();
    run_equivalent_lines(copy.repo, *done);
    EXPECT_EQ(folder_listing(ours.outside), outside_before);
    EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
    // Reading through a link still in place would give "outside a", so "main" shows that the file
    // itself is back with the current branch's text.
    EXPECT_EQ(read_file(ours.repo.path() / "file1.txt"), "main\n");
}

// Has no copy to compare with, because git's own abort gives a different result here; the expected
// state is spelled out instead.
TEST(LinksInTheWorkTree, ACancelledMergeReplacesALinkOutsideTheMergeRatherThanWriteThroughIt) {
    // Cancelling throws away everything changed since HEAD (git's merge --abort would keep this
    // one): the link goes, and what it points to keeps its bytes.
    LinkFixture f;
    f.repo.write("file1.txt", "base\n");
    f.repo.commit_all("base");
    start_conflicted_merge(f.repo);
    f.replace_by_link("a.txt", "../outside/a.txt");
    const auto outside_before = folder_listing(f.outside);
    auto done = git::cancel_merge(f.path());
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(folder_listing(f.outside), outside_before);
    // The "file: " in front of the bytes marks an ordinary file, so this checks the kind of entry
    // as well as its text.
    EXPECT_EQ(folder_listing(f.repo.path())["a.txt"], "file: head a\n");
    EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "");
}

// The branch "more" adds dir/g.txt, which the checkout would have to create below dir. With dir a
// link to the outside folder, that file would land outside, so both ours and git must refuse.
TEST(LinksInTheWorkTree, ASafeCheckoutIsRefusedByAnUntrackedLinkAtAFolderItFills) {
    LinkFixture ours, copy;
    for (auto* f : {&ours, &copy}) {
        f->repo.git({"switch", "-q", "-c", "more"});
        f->repo.write("dir/g.txt", "g\n");
        f->repo.commit_all("more");
        f->repo.git({"switch", "-q", "main"});
        f->replace_by_link("dir", "../outside/dir");
    }
    const auto outside_before = folder_listing(ours.outside);
    const auto work_before = folder_listing(ours.repo.path());
    auto switched = git::checkout_target(ours.path(), git::BranchTarget{"more"});
    ASSERT_FALSE(switched.has_value());
    // The message names dir, the link in the way, and not dir/g.txt, the file that the checkout
    // wanted to write.
    EXPECT_EQ(switched.error(),
              "your local changes would be overwritten by the checkout: dir — commit them first");
    RunOptions options;
    options.cwd = copy.repo.path();
    // git is only required to refuse; its wording is not compared. The listings below show that
    // neither side touched the work tree.
    EXPECT_NE(run_program({"git", "switch", "-q", "more"}, options).exit_code, 0);
    EXPECT_EQ(folder_listing(ours.outside), outside_before);
    EXPECT_EQ(folder_listing(ours.repo.path()), work_before);
    EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
}

TEST(LinksInTheWorkTree, AMergeLeftWithConflictsIsRefusedByAnIgnoredLinkAtAFolderTheirSideFills) {
    LinkFixture f;
    // The pattern has no trailing slash, so it matches a link called build as well as a folder.
    // With "build/" the link would count as untracked, and the empty status at the end would not
    // hold.
    f.repo.write(".gitignore", "build\n");
    f.repo.write("file1.txt", "base\n");
    f.repo.commit_all("base");
    f.repo.git({"switch", "-q", "-c", "other"});
    f.repo.write("file1.txt", "other\n");
    f.repo.write("build/out.txt", "built\n");
    // The path is ignored, so a plain add would refuse it; -f gets it into the commit on "other"
    // that the merge has to bring in.
    f.repo.git({"add", "-f", "build/out.txt"});
    f.repo.commit_all("other");
    f.repo.git({"switch", "-q", "main"});
    // Both branches change the one line of file1.txt from "base", so the merge has a conflict
    // besides the file it must create below build.
    f.repo.write("file1.txt", "main\n");
    f.repo.commit_all("main");
    // The target exists and is empty, so the link isn't dangling, and a build/out.txt written
    // through it would appear in the outside listing.
    fs::create_directory(f.outside / "build");
    f.replace_by_link("build", "../outside/build");
    const auto outside_before = folder_listing(f.outside);
    // No target branch is named, so the merge goes into the current one, main.
    git::MergeRequest request{std::nullopt, "other", "Ada", "ada@example.com", true, false};
    auto merged = git::merge(f.path(), request);
    ASSERT_FALSE(merged.has_value());
    EXPECT_EQ(merged.error(),
              "your local changes would be overwritten by the merge: build — commit them first");
    EXPECT_EQ(folder_listing(f.outside), outside_before);
    EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "");
}

// The link "up" makes the whole outside folder reachable by paths that look as if they were inside
// the work tree. git add is run first to show that it refuses such a path, then ours is tried and
// must leave the index and the object store as they were.
TEST(LinksInTheWorkTree, StagingAPathBeyondAnUntrackedLinkIsRefusedAsGitRefusesIt) {
    LinkFixture f;
    write_file(f.outside / "id_key", "secret\n");
    fs::create_symlink("../outside", f.repo.path() / "up");
    const std::string index_before = f.repo.git({"ls-files", "-s"});
    RunOptions options;
    options.cwd = f.repo.path();
    const ProgramRun by_git = run_program({"git", "add", "--", "up/id_key"}, options);
    EXPECT_NE(by_git.exit_code, 0);
    EXPECT_NE(by_git.err.find("beyond a symbolic link"), std::string::npos) << by_git.err;

    // The second list begins with b.txt, an ordinary tracked file: one path beyond a link must
    // refuse the whole request, wherever it stands in the list.
    for (const std::vector<std::string>& paths :
         {std::vector<std::string>{"up/id_key"}, std::vector<std::string>{"b.txt", "up/id_key"}}) {
        auto staged = git::stage(f.path(), paths, git::no_clean_filter());
        ASSERT_FALSE(staged.has_value());
        EXPECT_EQ(staged.error(), "'up/id_key' is beyond a symbolic link; nothing was staged");
    }
    EXPECT_EQ(f.repo.git({"ls-files", "-s"}), index_before);
    // The outside file was never read into the object store.
    const std::string outside_id = f.repo.git({"hash-object", (f.outside / "id_key").string()}).substr(0, 40);
    // hash-object without -w works out the id and stores nothing, so the check doesn't create the
    // object it looks for. cat-file -e then fails for a missing object, and the helper turns that
    // failure into an exception.
    EXPECT_ANY_THROW(f.repo.git({"cat-file", "-e", outside_id}));
}

// Nothing creates outside/gone.txt, so following the link finds no file. The discard must still
// see the link itself, keep it and delete it, and a second discard must find nothing to do.
TEST(LinksInTheWorkTree, DiscardingADanglingLinkDeletesTheLinkItself) {
    const struct {
        std::string name;
        std::function<Result<equiv::Outcome>(const std::string&)> discard;
    } discards[] = {
        {"discard_changes", [](const std::string& p) { return git::discard_paths(p, std::nullopt); }},
        {"discard_unstaged",
         [](const std::string& p) { return git::discard_unstaged_paths(p, std::nullopt); }},
    };
    for (const auto& d : discards) {
        SCOPED_TRACE(d.name);
        LinkFixture ours, copy;
        for (auto* f : {&ours, &copy}) fs::create_symlink("../outside/gone.txt", f->repo.path() / "dangling");
        const auto outside_before = folder_listing(ours.outside);
        auto done = d.discard(ours.path());
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_NE(done->message.find(" to dangling"), std::string::npos) << done->message;
        run_equivalent_lines(copy.repo, *done);
        // symlink_status looks at the link itself. Plain fs::exists on the path would follow it
        // and answer false while the dangling link still stood there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(ours.repo.path() / "dangling")));
        EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
        EXPECT_EQ(folder_listing(ours.outside), outside_before);
        EXPECT_EQ(lines_of(kept_names(ours.repo)).size(), 1u);
        // With the link gone, the second call must succeed with no command lines and add no kept
        // reference, so the count stays at one.
        auto again = d.discard(ours.path());
        ASSERT_TRUE(again.has_value()) << again.error();
        EXPECT_TRUE(again->commands.empty());
        EXPECT_EQ(lines_of(kept_names(ours.repo)).size(), 1u);
    }
}

TEST(LinksInTheWorkTree, KeptWorkThatChangesALinkRestoresItAsALink) {
    // HEAD holds the link lnk -> b.txt; each case changes it, discards (keeping the work) and puts
    // the kept work back, as git diff --binary kept^ kept | git apply does on the copy.
    const struct {
        std::string name;
        std::function<void(const LinkFixture&)> change;
    } cases[] = {
        {"retargeted", [](const LinkFixture& f) { f.replace_by_link("lnk", "../outside/a.txt"); }},
        {"deleted", [](const LinkFixture& f) { fs::remove(f.repo.path() / "lnk"); }},
        {"turned into a file",
         [](const LinkFixture& f) {
             // The link is removed first because a write to lnk could follow it and change b.txt
             // instead of making a new file.
             fs::remove(f.repo.path() / "lnk");
             f.repo.write("lnk", "now a file\n");
         }},
        {"turned into a folder",
         [](const LinkFixture& f) {
             // Here too the link has to go first: lnk points at a file, so inside.txt could not be
             // created below it.
             fs::remove(f.repo.path() / "lnk");
             f.repo.write("lnk/inside.txt", "inside\n");
         }},
        {"added beside", [](const LinkFixture& f) { f.replace_by_link("new-link", "../outside/dir"); }},
        {"a file turned into one", [](const LinkFixture& f) { f.replace_by_link("b.txt", "a.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFixture ours, copy;
        for (auto* f : {&ours, &copy}) {
            fs::create_symlink("b.txt", f->repo.path() / "lnk");
            f->repo.commit_all("link");
            // Made after the commit, so HEAD holds lnk -> b.txt and the change is uncommitted work
            // for the discard to keep.
            c.change(*f);
        }
        const auto outside_before = folder_listing(ours.outside);
        const auto work_before = folder_listing(ours.repo.path());
        auto discarded = git::discard_paths(ours.path(), std::nullopt);
        ASSERT_TRUE(discarded.has_value()) << discarded.error();
        run_equivalent_lines(copy.repo, *discarded);
        EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
        auto kept = newest_kept(ours.repo);
        ASSERT_TRUE(kept.has_value());
        // git's side: the kept commit's diff, applied by git to the copy.
        const std::string diff = ours.repo.git({"diff", "--binary", *kept + "^", *kept});
        RunOptions options;
        options.cwd = copy.repo.path();
        // git apply reads the patch from its standard input when it is given no file.
        options.input = diff;
        const ProgramRun applied_by_git = run_program({"git", "apply"}, options);
        EXPECT_EQ(applied_by_git.exit_code, 0) << applied_by_git.err;

        auto restored = git::restore_kept_ref(ours.path(), *kept);
        ASSERT_TRUE(restored.has_value()) << restored.error();
        // The restored tree is held against the state before the discard, and on the next line
        // against git's result, so an error common to both would still be seen.
        EXPECT_EQ(folder_listing(ours.repo.path()), work_before);
        EXPECT_EQ(folder_listing(ours.repo.path()), folder_listing(copy.repo.path()));
        EXPECT_EQ(folder_listing(ours.outside), outside_before);
    }
}

// The kept change takes lnk from b.txt to ../outside/a.txt. HEAD then moves lnk to a.txt, so the
// link the change starts from is no longer there, and the restore must refuse rather than
// overwrite the newer target.
TEST(LinksInTheWorkTree, KeptLinksThatNoLongerFitAreRefusedWithNothingChanged) {
    LinkFixture f;
    fs::create_symlink("b.txt", f.repo.path() / "lnk");
    f.repo.commit_all("link");
    f.replace_by_link("lnk", "../outside/a.txt");
    ASSERT_TRUE(git::discard_paths(f.path(), std::nullopt).has_value());
    auto kept = newest_kept(f.repo);
    ASSERT_TRUE(kept.has_value());
    // HEAD moves on: lnk now points elsewhere, so the kept retargeting no longer fits.
    f.replace_by_link("lnk", "a.txt");
    f.repo.commit_all("retarget");
    const auto work_before = folder_listing(f.repo.path());
    auto restored = git::restore_kept_ref(f.path(), *kept);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error(),
              "the kept work doesn't fit what is checked out now (lnk has changed). Nothing was changed; it "
              "is still kept.");
    EXPECT_EQ(folder_listing(f.repo.path()), work_before);
}

// The kept change turns dir/f.txt from "head f" into "kept change". Read through the link, the
// outside file holds exactly "head f", so a check of the content alone would accept it; the
// refusal has to come from looking at the folders on the way.
TEST(LinksInTheWorkTree, KeptWorkIsNotRestoredThroughAFolderThatIsNowALink) {
    LinkFixture f;
    f.repo.write("dir/f.txt", "kept change\n");
    ASSERT_TRUE(git::discard_paths(f.path(), std::nullopt).has_value());
    auto kept = newest_kept(f.repo);
    ASSERT_TRUE(kept.has_value());
    // HEAD now holds dir as a link to the outside folder, whose f.txt matches the kept preimage.
    write_file(f.outside / "dir/f.txt", "head f\n");
    f.replace_by_link("dir", "../outside/dir");
    f.repo.commit_all("dir is a link");
    // Taken after the outside f.txt was rewritten, so "head f" is the text that must survive the
    // refused restore.
    const auto outside_before = folder_listing(f.outside);
    auto restored = git::restore_kept_ref(f.path(), *kept);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(
        restored.error(),
        "the kept work doesn't fit what is checked out now (dir/f.txt is beyond a symbolic link). Nothing "
        "was changed; it is still kept.");
    EXPECT_EQ(folder_listing(f.outside), outside_before);
}

}  // namespace
}  // namespace morvik::test
