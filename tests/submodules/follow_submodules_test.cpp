/*
 * Runs submodule updates on real repositories and compares the reported message and commands with
 * the state git shows afterwards. Calls go to follow_submodules, usually through Follow, with one
 * of two selections: SyncedBefore carries rows that must be read before the operation that moves
 * the superproject, and Paths names submodules, or none to mean all of them. The last test calls
 * update_submodules_recursively on a clone, where progress, a count and warnings take the place of
 * an outcome.
 */
#include "submodules/follow_submodules.hpp"

#include <gtest/gtest.h>

#include "git/opening/open_repo.hpp"
#include "git/work_tree/read_submodules.hpp"
#include "submodules/submodule_fixture.hpp"
#include "support/folder_listing.hpp"
#include "support/temp_dir.hpp"

namespace morvik::submodules {
namespace {

using test::Superproject;
using test::TempRepo;

std::vector<git::SubmoduleRow> rows_of(const TempRepo& repo) {
    return git::list_submodules(repo.path_text()).value();
}

struct Follow {
    sshtrust::KnownHosts hosts;
    // Both callbacks answer at once, one with no value and one with false, so no test waits for a
    // user.
    SubmoduleNetwork network{{},
                             hosts,
                             [](const std::filesystem::path&) { return std::optional<std::string>{}; },
                             [](const sshtrust::TrustQuestion&) { return false; }};
    equiv::Outcome operator()(const TempRepo& repo, const SubmoduleSelection& selection) {
        return follow_submodules(repo.path_text(), selection, network);
    }
};

// rev-parse ends its output with a newline; the first 40 characters are the full id.
std::string rev(const TempRepo& repo, const std::string& at) {
    return repo.git({"rev-parse", at}).substr(0, 40);
}

// top records plain at HEAD~1 on "old" and at plain's main on "main".
struct TwoRecords : Superproject {
    TwoRecords() {
        // Each checkout in plain is committed in top, so the two branches record different
        // commits. Afterwards top and plain are both at the later state, main.
        in("plain", {"checkout", "-q", "HEAD~1"});
        top.git({"commit", "-q", "-am", "plain back"});
        top.git({"branch", "old"});
        in("plain", {"checkout", "-q", "main"});
        top.git({"commit", "-q", "-am", "plain forward"});
    }
    // Resolves in plain's source repository, so the answer does not depend on what top has checked
    // out.
    std::string plain_at(const std::string& at) { return rev(plain, at); }
};

TEST(FollowSubmodules, ACheckoutBringsAlongOnlyTheSubmodulesThatWereInStep) {
    TwoRecords fx;
    Follow follow;
    // Rows from before the checkout show plain in step; read afterwards they would show it out of
    // step and it would not be followed.
    auto before = rows_of(fx.top);
    fx.top.git({"checkout", "-q", "old"});  // git leaves plain where it was
    // A leading + in git's status means the checkout differs from the recorded commit.
    ASSERT_EQ(fx.top.git({"submodule", "status", "plain"})[0], '+');
    auto outcome = follow(fx.top, SyncedBefore{before});
    EXPECT_EQ(outcome.message,
              "Submodules followed 1 submodule: plain (to " + fx.plain_at("HEAD~1").substr(0, 7) + ").");
    EXPECT_EQ(outcome.commands, (std::vector<std::string>{"git submodule update --init -- plain"}));
    EXPECT_EQ(fx.top.git({"submodule", "status", "--recursive"}).find('+'), std::string::npos);

    // nothing recorded changed: nothing to say
    EXPECT_EQ(follow(fx.top, SyncedBefore{rows_of(fx.top)}).message, "");
    // a submodule moved by hand before the operation is not followed
    fx.in("plain", {"checkout", "-q", "main"});
    // Here top is on old, which records HEAD~1, while plain sits at main, so the rows have it out
    // of step.
    before = rows_of(fx.top);
    fx.top.git({"checkout", "-q", "main"});
    EXPECT_EQ(follow(fx.top, SyncedBefore{before}).message, "");
}

TEST(FollowSubmodules, TheUpdateJobsSelections) {
    Superproject fx;
    Follow follow;
    // An empty Paths means every submodule, and then being up to date is worth a message; a named
    // one in step gets none.
    EXPECT_EQ(follow(fx.top, Paths{}).message, "Every submodule is at its recorded commit already.");
    auto in_step = follow(fx.top, Paths{{"plain"}});
    EXPECT_EQ(in_step.message, "");
    EXPECT_TRUE(in_step.commands.empty());

    fx.in("plain", {"checkout", "-q", "HEAD~1"});
    // Moves vendor past the commit that libs/core records, and so changes libs/core too. The
    // untracked file below adds a change that no commit holds.
    fx.in("libs/core/vendor", {"commit", "-q", "--allow-empty", "-m", "inside"});
    morvik::test::write_file(fx.top.path() / "libs/core/vendor/new.txt", "new\n");
    auto outcome = follow(fx.top, Paths{});
    const std::string plain = rev(fx.plain, "main").substr(0, 7);
    // vendor and its parent libs/core have changes of their own; only vendor's commit differs
    EXPECT_EQ(outcome.message, "Updated 1 submodule: plain (to " + plain +
                                   "). Left as it is: libs/core/vendor: has changes of its own.");
    // plain is out of step again but not named, so the message leaves it out. libs/core is listed
    // this time because it was named.
    fx.in("plain", {"checkout", "-q", "HEAD~1"});
    EXPECT_EQ(
        follow(fx.top, Paths{{"libs/core", "libs/core/vendor"}}).message,
        "Left as they are: libs/core: has changes of its own; libs/core/vendor: has changes of its own.");
}

TEST(FollowSubmodules, AnUninitialisedSubmoduleIsSetUpWithItsNestedOne) {
    Superproject fx;
    morvik::test::TempDir dir;
    // A clone without --recurse-submodules leaves the submodules uninitialised.
    morvik::test::run_git(dir.path(), {"clone", "-q", fx.top.path_text(), "copy"});
    const std::string copy = (dir / "copy").string();
    Follow follow;
    auto outcome = follow_submodules(copy, Paths{{"libs/core"}}, follow.network);
    const std::string core = rev(fx.outer, "HEAD").substr(0, 7);
    const std::string vendor = rev(fx.inner, "HEAD").substr(0, 7);
    // Only libs/core was chosen, but its nested vendor is set up with it, parent first because
    // vendor lies inside it.
    EXPECT_EQ(outcome.message, "Updated 2 submodules: libs/core (set up at " + core +
                                   "), libs/core/vendor (set up at " + vendor + ").");
    EXPECT_EQ(outcome.commands,
              (std::vector<std::string>{"git submodule update --init -- libs/core",
                                        "git submodule update --init -- libs/core/vendor"}));
    auto rows = git::list_submodules(copy).value();
    EXPECT_EQ(rows[0].state, git::kInSync);
    EXPECT_EQ(rows[1].state, git::kInSync);
    EXPECT_EQ(rows[2].state, git::kNotSetUp);  // plain was not chosen
}

// A commit checked out in the submodule that no reference contains is kept before the update.
TEST(FollowSubmodules, AnUnreferencedCheckoutIsKeptBeforeTheUpdate) {
    Superproject fx;
    Follow follow;
    // Detached, so that the next commit moves no branch and only HEAD leads to it.
    fx.in("plain", {"checkout", "-q", "--detach"});
    fx.in("plain", {"commit", "-q", "--allow-empty", "-m", "only here"});
    const std::string lost = fx.top.git({"-C", "plain", "rev-parse", "HEAD"}).substr(0, 40);
    auto outcome = follow(fx.top, Paths{});
    const std::string kept =
        fx.top.git({"-C", "plain", "for-each-ref", "--format=%(refname) %(objectname)", "refs/morvik/"});
    ASSERT_TRUE(kept.starts_with("refs/morvik/backup/HEAD/")) << kept;
    // kept is one line of refname, space, id: it is split at the space and 40 characters of id are
    // taken.
    const std::string refname = kept.substr(0, kept.find(' '));
    EXPECT_EQ(kept.substr(kept.find(' ') + 1, 40), lost);
    EXPECT_EQ(outcome.message, "Updated 1 submodule: plain (to " + rev(fx.plain, "main").substr(0, 7) + "; " +
                                   lost.substr(0, 7) + " kept as " + refname + ").");
    // The backup is the first command, ahead of the update that moves HEAD.
    EXPECT_EQ(outcome.commands[0], "git -C plain update-ref " + refname + " " + lost);

    // a checkout that a branch contains is not kept again
    fx.in("plain", {"checkout", "-q", "HEAD~1"});
    follow(fx.top, Paths{});
    EXPECT_EQ(fx.top.git({"-C", "plain", "for-each-ref", "--format=%(refname)", "refs/morvik/"}),
              refname + "\n");
}

TEST(FollowSubmodules, ASubmodulesOwnLockLeavesItUntouched) {
    for (const char* lock_name : {"index.lock", "HEAD.lock"}) {
        SCOPED_TRACE(lock_name);
        Superproject fx;
        Follow follow;
        fx.in("plain", {"checkout", "-q", "HEAD~1"});
        // A submodule's git folder lies under the superproject's .git/modules, so this locks plain
        // alone.
        const auto lock = fx.top.path() / ".git" / "modules" / "plain" / lock_name;
        morvik::test::write_file(lock, "");
        const auto files = morvik::test::folder_listing(fx.top.path() / "plain");
        const auto index = morvik::test::read_file(fx.top.path() / ".git/modules/plain/index");
        // HEAD:plain is the commit that top records for plain, not plain's own HEAD.
        const std::string head = rev(fx.top, "HEAD:plain");

        auto outcome = follow(fx.top, Paths{{"plain"}});
        EXPECT_EQ(outcome.message, "Left as it is: plain: unable to create '" + lock.string() +
                                       "': File exists: another git program may be running in this "
                                       "repository; when none is, remove that file and try again.");
        EXPECT_EQ(morvik::test::folder_listing(fx.top.path() / "plain"), files);
        EXPECT_EQ(morvik::test::read_file(fx.top.path() / ".git/modules/plain/index"), index);
        // plain is still not at the recorded commit, and no backup reference was written either:
        // the lock is noticed before the first change.
        EXPECT_NE(fx.in("plain", {"rev-parse", "HEAD"}).substr(0, 40), head);
        EXPECT_EQ(fx.in("plain", {"for-each-ref", "refs/morvik/"}), "");
    }
}

// libgit2 checks out the commit the index records; when that is not HEAD's, the entry says what
// is really checked out instead of claiming the move.
TEST(FollowSubmodules, AnUpdateThatDidNotReachTheRecordedCommitSaysSo) {
    TwoRecords fx;
    Follow follow;
    fx.in("plain", {"checkout", "-q", "HEAD~2"});
    fx.top.git({"add", "plain"});  // the index records HEAD~2, HEAD's tree main
    auto outcome = follow(fx.top, Paths{{"plain"}});
    // The checkout really stands at HEAD~2, so this counts as left and no command is listed.
    EXPECT_EQ(outcome.message, "Left as it is: plain: checked out " + fx.plain_at("HEAD~2").substr(0, 7) +
                                   " instead of the recorded " + fx.plain_at("main").substr(0, 7) + ".");
    EXPECT_TRUE(outcome.commands.empty());
}

}  // namespace
}  // namespace morvik::submodules

namespace morvik::submodules {
namespace {

// A clone's last step: every submodule at every level; a failure is a warning and its nested
// submodules are not tried.
TEST(UpdateSubmodulesRecursively, CountsWhatWasSetUpAndWarnsOfTheRest) {
    Superproject fx;
    morvik::test::TempDir dir;
    morvik::test::run_git(dir.path(), {"clone", "-q", fx.top.path_text(), "copy"});
    const auto copy = dir / "copy";
    // Only the copy's .gitmodules is changed, to a folder that does not exist; plain keeps its
    // working URL.
    morvik::test::run_git(
        copy, {"config", "-f", ".gitmodules", "submodule.libs/core.url", (dir / "gone").string()});
    auto repo = git::open_repo_at(copy.string());
    ASSERT_TRUE(repo.has_value());
    Follow follow;
    std::vector<std::string> progress, warnings;
    std::uint64_t counter = 0;
    update_submodules_recursively(
        repo->get(), "", follow.network, [&](const std::string& text) { progress.push_back(text); }, counter,
        warnings);
    EXPECT_EQ(counter, 1u);
    // Progress is told before the attempt, so libs/core appears although it fails; its vendor does
    // not, as it is never tried. The count above covers only plain.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Cloning submodule libs/core…", "Cloning submodule plain…"}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("submodule libs/core wasn't fetched: ")) << warnings[0];
    EXPECT_FALSE(warnings[0].ends_with("."));
    // The last row is plain, which is set up in spite of the earlier failure.
    EXPECT_EQ(git::list_submodules(copy.string())->back().state, git::kInSync);
}

}  // namespace
}  // namespace morvik::submodules
