/*
 * Runs whole plans through run_align_plan on real repositories and checks the message, the
 * reported git commands, the progress lines and what is left in work trees and on servers. A run
 * first checks the plan, then checks out the submodules' commits, makes combined commits in their
 * parents, tags and pushes them, and last commits, tags and pushes the repository itself. The
 * tests follow that path for a nested move and for pushes, then cover refusals that must leave
 * everything untouched and failures halfway, whose error must tell what was already done.
 */
#include "submodules/run_align_plan.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "submodules/align_fixture.hpp"

namespace morvik::submodules {
namespace {

using test::AlignFixture;

// Holds what a run needs besides the plan and collects its progress lines, so that a test can call
// it like a function.
struct Align {
    sshtrust::KnownHosts hosts;
    // Members are initialised in declaration order, so hosts has to stand before access, which is
    // made from it. The two callbacks give fixed answers, no text for a path and no to a trust
    // question, so neither waits for a person.
    network::RemoteAccess access{{},
                                 hosts,
                                 [](const std::filesystem::path&) { return std::optional<std::string>{}; },
                                 [](const sshtrust::TrustQuestion&) { return false; }};
    std::vector<std::string> progress;
    Result<equiv::Outcome> operator()(const AlignFixture& fx, const AlignPlan& plan) {
        return run_align_plan(fx.work.string(), plan, access,
                              [this](std::string text) { progress.push_back(std::move(text)); });
    }
};

// The texts are untidy on purpose, with blanks around them and CRLF line ends: the tests expect
// the commits to carry the tidied form, such as "Ann" for " Ann ".
AlignPlan plan_of(std::vector<AlignItem> items, bool push = false) {
    AlignPlan plan;
    plan.items = std::move(items);
    // Becomes the subject "Align" and the body "the body". The repository's commit gets both, a
    // combined commit takes just the subject.
    plan.message = "  Align\r\n\r\n  the body  \n";
    plan.push = push;
    plan.author_name = " Ann ";
    plan.author_email = "ann@example.com";
    return plan;
}

// Messages, commands and progress lines show commits by seven digits, even where the plan gave the
// full id.
std::string short7(const std::string& id) {
    return id.substr(0, 7);
}

// A nested submodule put at a new commit: its parent gets a combined commit on the branch and the
// repository records the parent.
TEST(RunAlignPlan, RecordsANestedMoveThroughItsParent) {
    AlignFixture fx;
    const std::string moved = fx.lib_commit_on_server();
    Align align;
    // app has no commit of its own in the plan and stands before app/lib, yet the checkout of
    // app/lib has to come first, since app's combined commit records it. The commit is given by
    // seven digits, which the run has to resolve.
    auto done = align(fx, plan_of({{"app", {}, {}, false}, {"app/lib", short7(moved), {}, false}}));
    ASSERT_TRUE(done.has_value()) << done.error();

    const std::string combined = fx.id("app", "HEAD");
    const std::string top = fx.id("", "HEAD");
    // Just app/lib counts as aligned; the combined commit in app isn't a second one.
    EXPECT_EQ(done->message, "Aligned 1 submodule on main in " + short7(top) + ".");
    // The commands show the commit's subject alone, without its body.
    EXPECT_EQ(done->commands,
              (std::vector<std::string>{"git -C app/lib switch --detach " + short7(moved),
                                        "git -C app switch -c main", "git -C app commit -m Align",
                                        "git add -- app", "git commit -m Align"}));
    EXPECT_EQ(align.progress,
              (std::vector<std::string>{"Checking out app/lib at " + short7(moved) + "…",
                                        "app: combined commit " + short7(combined) + " on main",
                                        "Committing the repository…"}));
    // The message already ends in a newline and git log adds another, hence the two at the end.
    EXPECT_EQ(fx.in("app", {"log", "-1", "--format=%an <%ae>%n%B"}),
              "Ann <ann@example.com>\nAlign\n\nlib recorded at their aligned commits.\n\n");
    // On a detached HEAD this would print "HEAD", so "main" shows that the combined commit went on
    // a branch.
    EXPECT_EQ(fx.in("app", {"rev-parse", "--abbrev-ref", "HEAD"}), "main\n");
    EXPECT_EQ(fx.in("app", {"rev-parse", "HEAD:lib"}).substr(0, 40), moved);
    EXPECT_EQ(fx.in("", {"log", "-1", "--format=%B"}), "Align\n\nthe body\n\n");
    EXPECT_EQ(fx.in("", {"rev-parse", "HEAD:app"}).substr(0, 40), combined);
    // Empty output means nothing is left staged or changed, and that app is at the commit just
    // recorded for it.
    EXPECT_EQ(fx.in("", {"status", "--porcelain"}), "");
}

// Everything pushed, on a new branch, with tags: each branch goes to what it tracks (lib's remote is
// named "team/x"), a branch made for a combined commit is published to origin with its upstream set.
TEST(RunAlignPlan, PushesEveryRepositoryWhereItsBranchTracks) {
    AlignFixture fx;
    // The slash in the remote's name matters: cutting team/x/main at its first slash would give a
    // remote "team" and a branch "x/main" instead of "team/x" and "main".
    fx.in("app/lib", {"remote", "add", "team/x", fx.url("lib")});
    fx.in("app/lib", {"fetch", "-q", "team/x"});
    fx.in("app/lib", {"switch", "-q", "-c", "topic", "--track", "team/x/main"});
    fx.in("app/lib", {"commit", "-q", "--allow-empty", "-m", "only here"});
    const std::string moved = fx.id("app/lib", "HEAD");
    // Steps back from the new commit, so that the plan has a move to make and topic is the branch
    // that still holds the commit.
    fx.in("app/lib", {"switch", "-q", "--detach", "HEAD~1"});
    AlignPlan plan = plan_of({{"app/lib", moved, {}, false}, {"app", {}, " app-v1 ", true}}, true);
    plan.new_branch = " release/1 ";
    plan.tag = "v1";
    plan.push_tag = true;
    Align align;
    auto done = align(fx, plan);
    ASSERT_TRUE(done.has_value()) << done.error();

    const std::string combined = fx.id("app", "HEAD");
    const std::string top = fx.id("", "HEAD");
    EXPECT_EQ(done->message,
              "Aligned 1 submodule on release/1 in " + short7(top) + ", tagged v1, everything pushed.");
    // Pushes go from the inside out, lib before app and app before the repository, so a server
    // doesn't get a parent that records a commit the submodule's server lacks. lib has no new
    // branch: topic goes to main, the branch it tracks.
    EXPECT_EQ(done->commands,
              (std::vector<std::string>{
                  "git -C app/lib switch --detach " + short7(moved), "git -C app switch -c release/1",
                  "git -C app commit -m Align", "git -C app tag -a app-v1 -m app-v1",
                  "git -C app/lib push team/x topic:main", "git -C app push -u origin release/1",
                  "git -C app push origin tag app-v1", "git switch -c release/1", "git add -- app",
                  "git commit -m Align", "git tag -a v1 -m v1", "git push -u origin release/1",
                  "git push origin tag v1"}));
    // The tag is pushed last but has no progress line of its own, so the branch's line stays the
    // last one.
    EXPECT_EQ(align.progress.back(), "Pushing release/1…");
    EXPECT_EQ(fx.remote("lib", {"rev-parse", "main"}).substr(0, 40), moved);
    // The local name topic must not turn up as a branch on the server.
    EXPECT_EQ(fx.remote("lib", {"for-each-ref", "--format=%(refname)", "refs/heads/topic"}), "");
    // An annotated tag is an object with its own id; ^{} asks for the commit it points to, which
    // can be compared with combined.
    EXPECT_EQ(fx.remote("app", {"ls-remote", ".", "refs/heads/release/1", "refs/tags/app-v1^{}"}),
              combined + "\trefs/heads/release/1\n" + combined + "\trefs/tags/app-v1^{}\n");
    // The server's main stays where origin/main was: the aligned commit is on the new branch
    // alone.
    EXPECT_EQ(fx.remote("top", {"ls-remote", ".", "refs/heads/*", "refs/tags/v1^{}"}),
              fx.id("", "origin/main") + "\trefs/heads/main\n" + top + "\trefs/heads/release/1\n" + top +
                  "\trefs/tags/v1^{}\n");
    EXPECT_EQ(fx.in("", {"rev-parse", "--abbrev-ref", "release/1@{upstream}"}), "origin/release/1\n");
}

// The repository's branch goes to its upstream, here origin's trunk, never to a new "main" there.
TEST(RunAlignPlan, PushesTheRepositoryToItsUpstream) {
    AlignFixture fx;
    fx.remote("top", {"branch", "trunk", "main"});
    // The fetch has to come first: origin/trunk must exist here before it can be set as the
    // upstream.
    fx.in("", {"fetch", "-q", "origin"});
    fx.in("", {"branch", "-q", "--set-upstream-to", "origin/trunk"});
    const std::string moved = fx.lib_commit_on_server();
    const std::string main_before = fx.remote("top", {"rev-parse", "main"});
    Align align;
    auto done = align(fx, plan_of({{"app/lib", moved, {}, false}}, true));
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(done->commands.back(), "git push origin main:trunk");
    // The last four commands are the push of app, then the repository's add, commit and push, so
    // size - 4 is app's. app/lib needs no push, as its commit is already on the server.
    EXPECT_EQ(done->commands[done->commands.size() - 4], "git -C app push origin main");
    EXPECT_EQ(fx.remote("top", {"rev-parse", "trunk"}).substr(0, 40), fx.id("", "HEAD"));
    EXPECT_EQ(fx.remote("top", {"rev-parse", "main"}), main_before);
}

// One refused case: prepare spoils the repositories, the plan or both, and error is the full text
// expected.
struct Refusal {
    std::string name;
    std::function<void(const AlignFixture&, AlignPlan&)> prepare;
    std::string error;
};

TEST(RunAlignPlan, ChecksEverythingBeforeChangingAnything) {
    const std::string dirty = "has changes of its own: commit, stash or discard them in it first";
    const Refusal refusals[] = {
        {"blank name",
         [](auto&, AlignPlan& p) {
             p.author_name = "  ";
             // Both the name and the message are blank here, which pins the order: the identity is
             // checked before the message.
             p.message = "";
         },
         "no commit identity: set a name and email on the profile"},
        {"blank message", [](auto&, AlignPlan& p) { p.message = " \n \n"; },
         "the commit message must not be empty"},
        {"detached",
         [](const AlignFixture& fx, auto&) {
             fx.in("", {"switch", "-q", "--detach"});
         },
         "check out a branch in the repository first: the commit goes on it"},
        {"bad new branch", [](auto&, AlignPlan& p) { p.new_branch = "a..b"; },
         "not a valid branch name: a..b"},
        {"taken new branch", [](auto&, AlignPlan& p) { p.new_branch = "main"; },
         "a branch named main already exists"},
        {"staged",
         [](const AlignFixture& fx, auto&) {
             morvik::test::write_file(fx.work / "new.txt", "x");
             fx.in("", {"add", "new.txt"});
         },
         "the repository has staged changes: commit or unstage them first, so they don't go into this "
         "commit"},
        {"not a submodule",
         [](auto&, AlignPlan& p) {
             // Paths start at the repository, so the nested submodule is "app/lib"; "lib" alone
             // names nothing here.
             p.items.push_back({"lib", {}, {}, false});
         },
         "lib isn't a submodule here"},
        {"changed item",
         [](const AlignFixture& fx, auto&) { morvik::test::write_file(fx.work / "app/lib/new.txt", "x"); },
         "app/lib " + dirty},
        {"changed parent the plan leaves out",
         [](const AlignFixture& fx, auto&) {
             // The plan names just app/lib, but app would get the combined commit, so it has to be
             // clean too.
             morvik::test::write_file(fx.work / "app/new.txt", "x");
             fx.in("app", {"add", "new.txt"});
         },
         "app " + dirty},
        {"not set up",
         [](const AlignFixture& fx, auto&) {
             fx.in("app", {"submodule", "deinit", "-q", "lib"});
         },
         "app/lib isn't set up here: Update it first"},
        {"unknown commit", [](auto&, AlignPlan& p) { p.items[0].commit = "dead"; },
         "app/lib has no commit dead"},
        {"submodule tag taken",
         [](const AlignFixture& fx, AlignPlan& p) {
             fx.in("app/lib", {"tag", "t1"});
             // The blank is trimmed before the lookup, and the error shows the trimmed name.
             p.items[0].tag = " t1";
         },
         "app/lib already has a tag t1"},
        {"repository tag taken",
         [](const AlignFixture& fx, AlignPlan& p) {
             fx.in("", {"tag", "v0"});
             p.tag = "v0 ";
         },
         "the repository already has a tag v0"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Each case gets new repositories, because prepare may change them.
        AlignFixture fx;
        const std::string moved = fx.lib_commit_on_server();
        AlignPlan plan = plan_of({{"app/lib", moved, {}, false}});
        refusal.prepare(fx, plan);
        // Taken after prepare, which may itself move or deinitialise a submodule, so a later
        // difference could come just from the run.
        const std::string heads = fx.in("", {"submodule", "status", "--recursive"});
        Align align;
        auto done = align(fx, plan);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), refusal.error);
        // No progress line means that the refusal came before the first step.
        EXPECT_TRUE(align.progress.empty());
        EXPECT_EQ(fx.in("", {"submodule", "status", "--recursive"}), heads);
    }
}

TEST(RunAlignPlan, SaysHowFarItGotWhenAStepFails) {
    {
        SCOPED_TRACE("branch elsewhere");
        AlignFixture fx;
        const std::string moved = fx.lib_commit_on_server();
        // app's main now points one commit behind its checkout, so a combined commit made on the
        // checkout can't go on main. That shows up after app/lib was moved, so the error lists
        // that checkout.
        fx.in("app", {"branch", "-q", "-f", "main", "HEAD~1"});
        auto done = Align{}(fx, plan_of({{"app/lib", moved, {}, false}}));
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(),
                  "app already has a branch main elsewhere: its combined commit can't go on it. Done "
                  "before it: app/lib checked out at " +
                      short7(moved) + ". The repository itself wasn't committed.");
    }
    {
        // app stands away from what top records, but the plan left it alone: nothing is recorded.
        SCOPED_TRACE("nothing moved");
        AlignFixture fx;
        fx.in("app", {"commit", "-q", "--allow-empty", "-m", "by hand"});
        auto done = Align{}(fx, plan_of({{"app", {}, {}, false}}));
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(),
                  "nothing to record: every submodule is at the commit this repository records. Nothing was "
                  "changed.");
    }
    {
        SCOPED_TRACE("only here");
        AlignFixture fx;
        // The commit exists in this clone alone. Checking it out and recording it in app both
        // work; the push is what needs it on a server, so the error names two finished steps.
        fx.in("app/lib", {"commit", "-q", "--allow-empty", "-m", "only here"});
        const std::string moved = fx.id("app/lib", "HEAD");
        fx.in("app/lib", {"switch", "-q", "--detach", "HEAD~1"});
        auto done = Align{}(fx, plan_of({{"app/lib", moved, {}, false}}, true));
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(),
                  "app/lib at " + short7(moved) +
                      " isn't on its server and on no branch that tracks one: push it from there "
                      "first. Done before it: app/lib checked out at " +
                      short7(moved) +
                      "; app got a combined commit on main. The repository itself "
                      "wasn't committed.");
    }
    {
        SCOPED_TRACE("push refused");
        AlignFixture fx;
        const std::string moved = fx.lib_commit_on_server();
        // Puts a commit on the server's main that the work copy's main lacks, and the fetch below
        // makes it known here as origin/main.
        fx.top.commit_all("elsewhere");
        fx.top.git({"push", "-q", fx.url("top"), "main"});
        fx.in("", {"fetch", "-q", "origin"});
        auto done = Align{}(fx, plan_of({{"app/lib", moved, {}, false}}, true));
        ASSERT_FALSE(done.has_value());
        // The commit is kept when its push fails: the message names the repository's current HEAD.
        EXPECT_EQ(done.error(),
                  "Committed " + short7(fx.id("", "HEAD")) +
                      " on main, but its push failed: origin refused: origin/main has commits main "
                      "doesn't — pull first. Nothing was pushed.");
    }
}

}  // namespace
}  // namespace morvik::submodules
