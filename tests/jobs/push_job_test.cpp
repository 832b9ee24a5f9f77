// Pushes, tag pushes and deletions on a remote against a real git daemon whose bare repository has
// hooks: what the server took (git ls-remote), the messages and command lines, and each refusal.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "network/remote_checks.hpp"
#include "support/git_daemon.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;
namespace fs = std::filesystem;

// Refuses any update of refs/heads/locked (pre-receive) and the deletion of refs/heads/protected
// (update), each with a text of its own.
constexpr const char* pre_receive = R"(#!/bin/sh
while read old new ref; do
  if [ "$ref" = refs/heads/locked ]; then echo "locked is frozen" >&2; exit 1; fi
done
)";
// git calls this hook once per reference with the name, the old id and the new id, and forty zeros
// as the new id mean a deletion. It exits without writing anything, so the refusal the tests
// expect is just "hook declined".
constexpr const char* update_hook = R"(#!/bin/sh
if [ "$1" = refs/heads/protected ] && [ "$3" = 0000000000000000000000000000000000000000 ]; then exit 1; fi
)";

// git skips a hook that isn't executable, hence the permissions. Tests call this again with the
// same name to put their own script in place of the fixture's.
void write_hook(const fs::path& repo, const std::string& name, const char* script) {
    write_file(repo / "hooks" / name, script);
    fs::permissions(repo / "hooks" / name, fs::perms::owner_all);
}

// How the job reaches the bare repository: through git daemon, or on this machine by each spelling
// git takes of a local address (its path, a file:// URL with no host or with localhost, one with
// %-escapes, a link to it), where git runs the same hooks itself.
enum class Route { Daemon, Path, FileUrl, Localhost, Escaped, Link };
// For tests of hooks run on this machine, where no server process stands between the job and the
// repository.
constexpr Route local_routes[] = {Route::Path, Route::FileUrl, Route::Localhost, Route::Escaped, Route::Link};
constexpr Route every_route[] = {Route::Daemon,    Route::Path,    Route::FileUrl,
                                 Route::Localhost, Route::Escaped, Route::Link};

// The address of the bare repository "project.git" in the folder "sp ace" of `served`.
std::string local_url(Route route, const fs::path& served) {
    const std::string folder = served.string();
    switch (route) {
        case Route::FileUrl:
            return "file://" + folder + "/sp ace/project.git";
        case Route::Localhost:
            return "file://localhost" + folder + "/sp ace/project.git";
        // %20 stands for the space and %2E for the dot, so the folder is found only if the escapes
        // are decoded.
        case Route::Escaped:
            return "file://" + folder + "/sp%20ace/project%2Egit";
        case Route::Link:
            // The link is made by the fixture's constructor and lies beside "sp ace", not in it.
            return folder + "/link.git";
        default:
            return folder + "/sp ace/project.git";
    }
}

// The order of the members matters at both ends. bare is built from served, and on destruction the
// app goes first, then the local repository, then the daemon, and last the folder that the daemon
// serves.
struct PushFixture {
    TempDir served;
    fs::path bare = served / "sp ace" / "project.git";
    std::unique_ptr<GitDaemon> daemon;
    TempRepo local = TempRepo::with_commits(2);
    JobTestApp app;

    // Whatever the route, the same repository, hooks, link and daemon are set up; only the address
    // given to origin differs. That lets a test repeat its checks over several routes and expect
    // the same texts.
    explicit PushFixture(Route route = Route::Daemon) {
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", bare.string()});
        write_hook(bare, "pre-receive", pre_receive);
        write_hook(bare, "update", update_hook);
        fs::create_directory_symlink(bare, served / "link.git");
        // The daemon's root is the folder "sp ace" itself, so its address names just project.git.
        daemon = std::make_unique<GitDaemon>(served / "sp ace");
        local.git({"remote", "add", "origin",
                   route == Route::Daemon ? daemon->url("project.git") : local_url(route, served.path())});
    }

    // Keeps the job's id before waiting, for tests that read its earlier events afterwards. As a
    // failed job is returned as an event, an exception from here means it never started.
    Json run(jobs::RepoJob job) {
        auto id = jobs::spawn_repo_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                      local.path_text(), std::nullopt, false},
                                       std::move(job));
        if (!id) throw std::runtime_error(id.error());
        last_id = *id;
        return app.wait_for_final(*id);
    }
    std::string last_id;  // of the job run last
    // Someone else's commit on the server's main, which this repository lacks.
    TempRepo push_theirs() const {
        // The push goes by path, past the daemon, and passes both fixture hooks because it only
        // updates main. The repository is returned so that a test can compare the server's tip
        // with the one pushed here.
        TempRepo other = TempRepo::with_commits(1);
        other.write("theirs.txt", "theirs");
        other.commit_all("theirs");
        other.git({"push", "-q", bare.string(), "main"});
        return other;
    }
    // Throws when the server lacks the reference, which tests use to check absence. The id comes
    // with its line end, as does the output of local.git, so the two compare directly.
    std::string on_server(const std::string& ref) const { return run_git(bare, {"rev-parse", ref}); }
    // Asks through the configured address, so it shows what the remote offers over the route under
    // test.
    std::string ls_remote() const { return run_git(local.path(), {"ls-remote", "origin"}); }
    // The empty fourth field means no approved commit is given, so the push isn't held to one. A
    // test that wants that check, or another remote, builds the PushJob itself.
    static jobs::PushJob push(std::string branch, std::string remote_branch, bool set_upstream = false) {
        return jobs::PushJob{branch, "origin", remote_branch, std::nullopt, set_upstream};
    }
};

TEST(PushJob, PublishesPushesAndFindsNothingToPush) {
    PushFixture fixture;
    // The blanks around the remote name are there on purpose: the message, the command and the
    // server must all have plain "main".
    auto published = fixture.run(PushFixture::push("main", " main ", true));
    ASSERT_EQ(published["kind"], "synced") << published.dump();
    // The server was empty, so both commits of the local history count.
    EXPECT_EQ(published["message"], "Published main to origin as main: 2 commits.");
    EXPECT_EQ(published["commands"], Json::array({"git push -u origin main"}));
    EXPECT_EQ(fixture.on_server("main"), fixture.local.git({"rev-parse", "main"}));
    EXPECT_EQ(fixture.local.git({"rev-parse", "origin/main"}), fixture.local.git({"rev-parse", "main"}));
    // Asking for an upstream has to write the branch's configuration, as the -u in the shown
    // command does.
    EXPECT_EQ(fixture.local.git({"config", "branch.main.merge"}), "refs/heads/main\n");

    fixture.local.write("more.txt", "more");
    fixture.local.commit_all("more");
    auto pushed = fixture.run(PushFixture::push("main", "main"));
    EXPECT_EQ(pushed["message"], "Pushed 1 commit to origin/main.");
    EXPECT_EQ(pushed["commands"], Json::array({"git push origin main"}));
    // rev-parse ends its output with a line end; cutting at 40 characters leaves the bare id, to
    // which the tab and the name are joined as in a line of ls-remote.
    EXPECT_NE(fixture.ls_remote().find(fixture.local.git({"rev-parse", "main"}).substr(0, 40) +
                                       "\trefs/heads/main"),
              std::string::npos);

    auto nothing = fixture.run(PushFixture::push("main", "main"));
    EXPECT_EQ(nothing["message"], "Nothing to push: origin/main already has main.");
    // The empty list shows that a push with nothing to send isn't reported as a command.
    EXPECT_EQ(nothing["commands"], Json::array());

    // A new name on the server counts as publishing even though the commits are already there,
    // hence 0 commits. As the names differ, the command needs both, as main:release.
    auto renamed = fixture.run(PushFixture::push("main", "release", true));
    EXPECT_EQ(renamed["message"], "Published main to origin as release: 0 commits.");
    EXPECT_EQ(renamed["commands"], Json::array({"git push -u origin main:release"}));
}

// The remote took the branch; the remote-tracking branch cannot be made here (a reference of that
// name is a folder of another): the push is told as done, with a note.
TEST(PushJob, AStepAfterTheRemoteTookThePushIsANoteNotAFailure) {
    PushFixture fixture;
    // With origin/main/old in place, origin/main would have to be a folder and a reference at
    // once, so writing it fails. This reference also points to HEAD, so the commits count as known
    // on origin and the message says 0, although the server was empty.
    fixture.local.git({"update-ref", "refs/remotes/origin/main/old", "HEAD"});
    auto pushed = fixture.run(PushFixture::push("main", "main"));
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    const std::string message = pushed["message"];
    // Only the start is compared, because the reason that follows is the text of the underlying
    // error.
    EXPECT_TRUE(
        message.starts_with("Published main to origin as main: 0 commits. The remote-tracking branch "
                            "origin/main wasn't moved: "))
        << message;
    EXPECT_EQ(pushed["commands"], Json::array({"git push origin main"}));
    EXPECT_EQ(fixture.on_server("main"), fixture.local.git({"rev-parse", "main"}));
}

TEST(PushJob, EveryRefusalSaysNothingWasPushed) {
    for (Route route : every_route) {
        SCOPED_TRACE(static_cast<int>(route));
        PushFixture fixture{route};
        // From here the server's main holds a commit that this repository has never seen, so
        // pushing main can't be a fast-forward.
        TempRepo other = fixture.push_theirs();
        // locked is new to the server and would be accepted but for its name, which leaves the
        // hook as the sole reason to refuse it.
        fixture.local.git({"branch", "locked"});
        const struct {
            // The first two refusals depend on the server's state and its hook. The next four rest
            // on names: a missing local branch, a remote name that is empty once trimmed, one that
            // git's rules forbid, and an unknown remote. In the last, the approved commit isn't
            // where main points, so the push stops although the names are right.
            jobs::PushJob job;
            std::string error;
        } cases[] = {
            {PushFixture::push("main", "main"),
             "origin refused: origin/main has commits main doesn't — pull first. Nothing was pushed."},
            {PushFixture::push("locked", "locked"),
             "origin refused locked: pre-receive hook declined. Nothing was pushed."},
            {PushFixture::push("nope", "main"), "no such branch: nope"},
            {PushFixture::push("main", "  "), "a branch name must not be empty"},
            {PushFixture::push("main", "a..b"), "not a valid branch name: a..b"},
            {jobs::PushJob{"main", "upstream", "main", std::nullopt, false}, "no remote named upstream"},
            {jobs::PushJob{"main", "origin", "main", "abc1234", false},
             "main moved since this push was approved. Nothing was pushed."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.error);
            auto failed = fixture.run(c.job);
            EXPECT_EQ(failed["kind"], "failed");
            EXPECT_EQ(failed["error"], c.error);
        }
        // Checked after the whole list, so that none of the cases can have moved main, whatever
        // its message said.
        EXPECT_EQ(fixture.on_server("main"), other.git({"rev-parse", "main"}));
        EXPECT_THROW(fixture.on_server("locked"), std::exception);
        // git is refused the same way.
        EXPECT_THROW(fixture.local.git({"push", "-q", "origin", "locked"}), std::exception);
    }
}

TEST(PushTagJob, PushesATagAndRefusesOneTheServerHasElsewhere) {
    PushFixture fixture;
    // An annotated tag is an object of its own, put on the older commit so that it can be moved
    // forward later.
    fixture.local.git({"tag", "-a", "-m", "release", "v1", "HEAD~1"});
    auto pushed = fixture.run(jobs::PushTagJob{"v1", "origin"});
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    EXPECT_EQ(pushed["message"], "Pushed tag v1 to origin.");
    EXPECT_EQ(pushed["commands"], Json::array({"git push origin tag v1"}));
    // Without ^{commit}, rev-parse would give the id of the tag object and not of the commit it
    // marks.
    EXPECT_EQ(fixture.on_server("v1^{commit}"), fixture.local.git({"rev-parse", "HEAD~1"}));

    // Only the local tag moves. The new commit descends from the old one, yet the push must still
    // be refused: a tag isn't fast-forwarded as a branch is.
    fixture.local.git({"tag", "-f", "-a", "-m", "moved", "v1", "HEAD"});
    auto refused = fixture.run(jobs::PushTagJob{"v1", "origin"});
    EXPECT_EQ(refused["error"],
              "origin refused tag v1: it has a tag of that name on another commit. Nothing was pushed.");
    EXPECT_EQ(fixture.run(jobs::PushTagJob{"v9", "origin"})["error"], "no such tag: v9");
    EXPECT_EQ(fixture.on_server("v1^{commit}"), fixture.local.git({"rev-parse", "HEAD~1"}));

    // Somebody else's tag of that name, on a commit this repository never saw.
    TempRepo other = TempRepo::with_commits(1);
    // This commit is never fetched, so the refusal has to come from the id the server reports,
    // without the commit itself being readable here.
    other.write("theirs.txt", "theirs");
    other.commit_all("theirs");
    other.git({"tag", "v2"});
    other.git({"push", "-q", fixture.bare.string(), "v2"});
    fixture.local.git({"tag", "v2"});
    EXPECT_EQ(fixture.run(jobs::PushTagJob{"v2", "origin"})["error"],
              "origin refused tag v2: it has a tag of that name on another commit. Nothing was pushed.");
    // v2 is a plain tag, so its id is that of the commit and needs no peeling.
    EXPECT_EQ(fixture.on_server("v2"), other.git({"rev-parse", "v2"}));
}

TEST(PushTagJob, KeepsTheRemoteCheckOfThatRemoteAndNotesAStoreItCannotWrite) {
    PushFixture fixture;
    fixture.local.git({"tag", "v1"});
    const std::string commit = fixture.local.git({"rev-parse", "HEAD"}).substr(0, 40);
    {
        // The block ends the hold on the checks before the job runs, as the job has to record the
        // pushed tag among them.
        auto checks = fixture.app.state().remote_checks.lock();
        // The 7 and the tag "old" are marks to recognise later. Pushing a tag is no check of the
        // remote, so the time must stay 7, and the new tag must join the old one instead of
        // replacing the list.
        network::put_remote_check(**checks, fixture.local.path_text(), "origin",
                                  git::RemoteCheck{7, {}, std::map<std::string, std::string>{{"old", "x"}}});
    }
    auto pushed = fixture.run(jobs::PushTagJob{"v1", "origin"});
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    // Read back from the file, not from memory, so this also proves that the job saved the record.
    auto stored = network::load_remote_checks(fixture.app.state().remote_checks_path);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    const auto& check = stored->repos.at(fixture.local.path_text()).at("origin");
    EXPECT_EQ(check.checked_at, 7u);
    EXPECT_EQ(*check.tags, (std::map<std::string, std::string>{{"old", "x"}, {"v1", commit}}));

    // The server took the tag: a store that cannot be written is a note, never the job's failure.
    fixture.local.git({"tag", "v2"});
    fs::remove(fixture.app.state().remote_checks_path);
    // A folder with something in it now stands at the store's path, so a file can be neither
    // written there nor moved over it.
    fs::create_directories(fixture.app.state().remote_checks_path / "in-the-way");
    auto noted = fixture.run(jobs::PushTagJob{"v2", "origin"});
    ASSERT_EQ(noted["kind"], "synced") << noted.dump();
    const std::string message = noted["message"];
    EXPECT_TRUE(message.starts_with("Pushed tag v2 to origin. The remote check of origin wasn't updated: "))
        << message;
    EXPECT_EQ(fixture.on_server("v2"), commit + "\n");
}

TEST(DeleteOnRemoteJob, DeletesABranchOrATagAndHonoursTheServersRefusal) {
    for (Route route : every_route) {
        SCOPED_TRACE(static_cast<int>(route));
        PushFixture fixture{route};
        for (const char* branch : {"feature", "protected"}) fixture.local.git({"branch", branch});
        fixture.local.git({"tag", "release-1"});
        // Set up by git over the route under test. Creating protected passes the update hook,
        // which objects only to its deletion.
        fixture.local.git({"push", "-q", "origin", "main", "feature", "protected", "release-1"});
        fixture.local.git({"fetch", "-q", "origin"});

        {
            auto checks = fixture.app.state().remote_checks.lock();
            // The record holds a tag named like the branch that is deleted first. Deleting the
            // branch must leave that entry alone, and deleting the tag release-1 must remove only
            // its own.
            network::put_remote_check(
                **checks, fixture.local.path_text(), "origin",
                git::RemoteCheck{
                    7, {}, std::map<std::string, std::string>{{"release-1", "x"}, {"feature", "y"}}});
        }
        auto branch = fixture.run(jobs::DeleteOnRemoteJob{"origin", "branch", "feature"});
        // The record above was put in memory only, so a file here would mean that the job had
        // saved it.
        EXPECT_FALSE(fs::exists(fixture.app.state().remote_checks_path));  // a branch changes no record
        ASSERT_EQ(branch["kind"], "synced") << branch.dump();
        EXPECT_EQ(branch["message"], "Deleted branch feature on origin.");
        EXPECT_EQ(branch["commands"], Json::array({"git push origin --delete feature"}));
        // The remote-tracking branch has to go with the branch on the server, or it would keep
        // showing one that no longer exists.
        EXPECT_THROW(fixture.local.git({"rev-parse", "--verify", "-q", "refs/remotes/origin/feature"}),
                     std::exception);

        auto tag = fixture.run(jobs::DeleteOnRemoteJob{"origin", "tag", "release-1"});
        // The full reference name makes clear that the tag is meant, even if a branch has the same
        // name.
        EXPECT_EQ(tag["commands"], Json::array({"git push origin --delete refs/tags/release-1"}));
        // The deletion concerns the remote; the tag in this repository stays.
        EXPECT_NO_THROW(fixture.local.git({"rev-parse", "release-1"}));
        EXPECT_EQ(fixture.ls_remote().find("release-1"), std::string::npos);
        auto stored = network::load_remote_checks(fixture.app.state().remote_checks_path);
        ASSERT_TRUE(stored.has_value()) << stored.error();
        EXPECT_EQ(*stored->repos.at(fixture.local.path_text()).at("origin").tags,
                  (std::map<std::string, std::string>{{"feature", "y"}}));

        EXPECT_EQ(fixture.run(jobs::DeleteOnRemoteJob{"origin", "branch", "protected"})["error"],
                  "origin refused to delete branch protected: hook declined.");
        // After a refusal the remote-tracking branch must still be there, since the server has
        // kept its branch.
        EXPECT_NO_THROW(fixture.local.git({"rev-parse", "refs/remotes/origin/protected"}));
        // The kind is compared exactly: "Branch" with a capital isn't "branch", and main, which
        // does exist there, is left alone.
        EXPECT_EQ(fixture.run(jobs::DeleteOnRemoteJob{"origin", "Branch", "main"})["error"],
                  "can't delete a Branch on a remote");
        EXPECT_EQ(fixture.run(jobs::DeleteOnRemoteJob{"nowhere", "tag", "x"})["error"],
                  "no remote named nowhere");
        EXPECT_NO_THROW(fixture.on_server("protected"));
    }
}

TEST(DeleteOnRemoteJob, RefusesWhatTheRemoteDoesNotHaveAndSendsNothing) {
    for (Route route : every_route) {
        SCOPED_TRACE(static_cast<int>(route));
        PushFixture fixture{route};
        // Pushed before the hook is replaced, so this push leaves no line in the file checked at
        // the end.
        fixture.local.git({"push", "-q", "origin", "main"});
        // Any update the server receives, a deletion included, leaves a line here.
        write_hook(fixture.bare, "pre-receive", "#!/bin/sh\ncat >> \"$GIT_DIR/received\"\n");
        // In the last case the name does exist on the server, but as a branch: the lookup has to
        // go by kind as well as by name.
        const struct {
            std::string kind, name, error;
        } cases[] = {
            {"branch", "no-such-branch", "origin has no branch no-such-branch. Nothing was deleted."},
            {"tag", "no-such-tag", "origin has no tag no-such-tag. Nothing was deleted."},
            {"tag", "main", "origin has no tag main. Nothing was deleted."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto refused = fixture.run(jobs::DeleteOnRemoteJob{"origin", c.kind, c.name});
            EXPECT_EQ(refused["kind"], "failed") << refused.dump();
            EXPECT_EQ(refused["error"], c.error);
        }
        // The hook creates this file whenever it runs, so its absence shows that the refusal was
        // settled before any update was sent.
        EXPECT_FALSE(fs::exists(fixture.bare / "received"));
        EXPECT_NO_THROW(fixture.on_server("main"));
    }
}

// On this machine the hooks hear what git's receive side tells them: pre-receive the update line
// with the pushed objects already readable (put aside until it agrees), update its arguments, and
// after the move post-receive and post-update; a refused update leaves no objects behind.
TEST(PushJob, ALocalRemotesHooksRunAsGitRunsThem) {
    for (Route route : local_routes) {
        SCOPED_TRACE(static_cast<int>(route));
        PushFixture fixture{route};
        // The hook turns its checks into refusals: an object it can't read or a missing quarantine
        // path ends it with 1, and the push below would fail. It notes each line before looking at
        // the name, so a refused push of locked is noted too, and the file has to be compared
        // before that push.
        write_hook(fixture.bare, "pre-receive",
                   "#!/bin/sh\nwhile read old new ref; do\n"
                   "  git cat-file -e \"$new\" || exit 1\n"
                   "  [ -n \"$GIT_QUARANTINE_PATH\" ] || exit 1\n"
                   "  echo \"$old $new $ref\" >> \"$GIT_DIR/pre-received\"\n"
                   "  [ \"$ref\" != refs/heads/locked ] || exit 1\n"
                   "done\n");
        // This script and the two below write to plain relative names. The files turn up in the
        // bare repository only if the hooks are started in that folder.
        write_hook(fixture.bare, "update", "#!/bin/sh\necho \"$1 $2 $3\" >> updated\n");
        write_hook(fixture.bare, "post-receive", "#!/bin/sh\ncat >> post-received\n");
        write_hook(fixture.bare, "post-update", "#!/bin/sh\necho \"$@\" >> post-updated\n");
        // git gives forty zeros as the old id of a reference that doesn't exist yet.
        const std::string zero(40, '0');
        const std::string tip = fixture.local.git({"rev-parse", "main"}).substr(0, 40);

        auto pushed = fixture.run(PushFixture::push("main", "main"));
        ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
        const std::string line = zero + " " + tip + " refs/heads/main\n";
        EXPECT_EQ(read_file(fixture.bare / "pre-received"), line);
        EXPECT_EQ(read_file(fixture.bare / "updated"), "refs/heads/main " + zero + " " + tip + "\n");
        EXPECT_EQ(read_file(fixture.bare / "post-received"), line);
        EXPECT_EQ(read_file(fixture.bare / "post-updated"), "refs/heads/main\n");
        // Throws if an object is damaged or missing, which shows that the objects put aside
        // arrived whole in the repository.
        run_git(fixture.bare, {"fsck", "--no-progress"});

        fixture.local.git({"checkout", "-q", "-b", "locked"});
        // A branch at main's tip would bring nothing new. This commit gives the refused push
        // objects of its own, whose absence can then be checked on the server.
        fixture.local.write("frozen.txt", "frozen");
        fixture.local.commit_all("frozen");
        const std::string frozen = fixture.local.git({"rev-parse", "locked"}).substr(0, 40);
        auto refused = fixture.run(PushFixture::push("locked", "locked"));
        EXPECT_EQ(refused["error"], "origin refused locked: pre-receive hook declined. Nothing was pushed.");
        EXPECT_THROW(run_git(fixture.bare, {"cat-file", "-e", frozen}), std::exception);
        // Still only the first push's line: after a refusal the hooks that follow an update must
        // not run.
        EXPECT_EQ(read_file(fixture.bare / "post-updated"), "refs/heads/main\n");
        std::vector<std::string> left;
        // Looks for the folders in which received objects wait for the hook's consent; a refused
        // push must not leave one behind.
        for (const auto& entry : fs::directory_iterator{fixture.bare / "objects"})
            if (entry.path().filename().string().starts_with("incoming-")) left.push_back(entry.path());
        EXPECT_TRUE(left.empty());
    }
}

// Any failure counts as false, a missing folder or a mistyped argument included. An expected false
// is therefore worth most beside a check that shows the reason.
bool git_succeeds(const fs::path& folder, const std::vector<std::string>& arguments) {
    try {
        run_git(folder, arguments);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Looks at the folder's direct entries only and returns their full paths. It throws if the folder
// doesn't exist, so an empty result does mean that nothing matched.
std::vector<std::string> entries_named(const fs::path& folder, const std::string& start) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator{folder})
        if (entry.path().filename().string().starts_with(start)) found.push_back(entry.path());
    return found;
}

// A push that would lose commits of a local remote is refused here, as git refuses it before the
// receiving side hears of it ("fetch first", then "non-fast-forward" once they are fetched): no hook
// runs and none of the refused commits reach the server.
TEST(PushJob, ANonFastForwardToALocalRemoteRunsNoHookAndSendsNothing) {
    for (Route route : local_routes) {
        SCOPED_TRACE(static_cast<int>(route));
        PushFixture fixture{route};
        // Done before the hooks below are replaced, as this push would otherwise write the very
        // files whose absence is checked.
        TempRepo other = fixture.push_theirs();
        write_hook(fixture.bare, "pre-receive", "#!/bin/sh\ncat >> \"$GIT_DIR/received\"\n");
        write_hook(fixture.bare, "update", "#!/bin/sh\necho \"$@\" >> \"$GIT_DIR/updated\"\n");
        const std::string mine = fixture.local.git({"rev-parse", "main"}).substr(0, 40);
        const std::string pull_first =
            "origin refused: origin/main has commits main doesn't — pull first. Nothing was pushed.";
        // At this point their commit isn't in the local repository, so the job can't compare the
        // histories and has to refuse because the server's tip is unknown here.
        EXPECT_EQ(fixture.run(PushFixture::push("main", "main"))["error"], pull_first);
        fixture.local.git({"fetch", "-q", "origin"});  // their commit is here now: not a fast-forward still
        EXPECT_EQ(fixture.run(PushFixture::push("main", "main"))["error"], pull_first);
        EXPECT_FALSE(git_succeeds(fixture.local.path(), {"push", "-q", "origin", "main"}));  // git agrees

        // The hooks write these files whatever they are told, so neither of them can have run.
        EXPECT_FALSE(fs::exists(fixture.bare / "received"));
        EXPECT_FALSE(fs::exists(fixture.bare / "updated"));
        EXPECT_FALSE(git_succeeds(fixture.bare, {"cat-file", "-e", mine}));
        EXPECT_TRUE(entries_named(fixture.bare / "objects", "incoming-").empty());
        EXPECT_EQ(fixture.on_server("main"), other.git({"rev-parse", "main"}));
    }
}

// A hook without a "#!" line is run with sh, as git runs it; what a hook writes is shown as git
// shows it, each line after "remote: ".
TEST(PushJob, AHookWithoutAShebangRunsWithShAndItsOutputIsShown) {
    PushFixture fixture{Route::Path};
    // The hook writes one line to standard output and one to standard error, and both have to be
    // shown. A single read is enough because one reference is pushed.
    write_hook(fixture.bare, "pre-receive", "read old new ref\necho \"checking $ref\"\necho warned >&2\n");
    write_hook(fixture.bare, "post-receive", "echo thanks\n");
    auto pushed = fixture.run(PushFixture::push("main", "main"));
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    std::vector<std::string> told;
    for (const auto& event : fixture.app.events_of(fixture.last_id))
        if (event["kind"] == "progress") told.push_back(event["message"]);
    // The order is part of the check: the job's own message, then the lines of pre-receive, and
    // after the update the line of post-receive.
    EXPECT_EQ(told, (std::vector<std::string>{"Pushing main to origin…", "remote: checking refs/heads/main",
                                              "remote: warned", "remote: thanks"}));
    EXPECT_EQ(fixture.on_server("main"), fixture.local.git({"rev-parse", "main"}));
    // git pushes to a name the server doesn't have yet, so there is a real update and the same
    // hooks run, which shows that git accepts them too.
    EXPECT_TRUE(git_succeeds(fixture.local.path(), {"push", "-q", "origin", "main:by-git"}));
}

// Several push addresses, one of them refusing: git pushes to each and moves the remote-tracking
// branch when one took it; the answer says which did not. A twin pushed by git is the oracle.
TEST(PushJob, SaysPerAddressWhatHappenedAndMovesTheTrackingBranchAsGitDoes) {
    // Which configuration lines hold the addresses: remote.origin.pushurl, or several
    // remote.origin.url.
    enum class Lines { PushUrls, Urls };
    const struct {
        std::string name;
        Lines lines;
        std::vector<bool> refusing;  // per address, in the configuration's order
    } cases[] = {
        {"pushurl A, then B refusing", Lines::PushUrls, {false, true}},
        {"pushurl A refusing, then B", Lines::PushUrls, {true, false}},
        {"two url lines, the second refusing", Lines::Urls, {false, true}},
        {"both refusing", Lines::PushUrls, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PushFixture fixture{Route::Path};
        TempRepo twin = TempRepo::empty();
        // Gives the twin the same main without any remote-tracking branch. git won't fetch into
        // the branch that is checked out unless told to with --update-head-ok.
        twin.git({"fetch", "-q", "--update-head-ok", fixture.local.path_text(), "main:main"});
        TempDir servers;
        // Each side gets servers of its own, alike in number and hooks, so that what the job
        // pushes can't change what git finds, or the other way round.
        std::vector<std::string> ours, theirs;
        for (std::size_t i = 0; i < c.refusing.size(); ++i)
            for (auto* list : {&ours, &theirs}) {
                const fs::path bare = servers / fmt::format("{}-{}.git", list == &ours ? "ours" : "twin", i);
                run_git(servers.path(), {"init", "-q", "--bare", "-b", "main", bare.string()});
                if (c.refusing[i]) write_hook(bare, "pre-receive", "#!/bin/sh\nexit 1\n");
                list->push_back(bare.string());
            }
        const std::string key = c.lines == Lines::PushUrls ? "remote.origin.pushurl" : "remote.origin.url";
        fixture.local.git({"config", "--unset-all", "remote.origin.url"});
        // Adding the remote also writes its fetch line, by which git knows which remote-tracking
        // branch belongs to main. The address itself is dropped again at once, so that the loop
        // below can fill in the lines for both repositories alike.
        twin.git({"remote", "add", "origin", theirs[0]});
        twin.git({"config", "--unset-all", "remote.origin.url"});
        for (auto [repo, list] : {std::pair{&fixture.local, &ours}, std::pair{&twin, &theirs}}) {
            // With pushurl lines the plain url is only the address to fetch from; the fixture's
            // own repository serves for that and receives no push.
            if (c.lines == Lines::PushUrls) repo->git({"config", "remote.origin.url", fixture.bare.string()});
            // --add keeps the earlier lines, so the addresses stand in the order that the refusing
            // list is read by.
            for (const auto& url : *list) repo->git({"config", "--add", key, url});
        }

        auto pushed = fixture.run(PushFixture::push("main", "main"));
        (void)git_succeeds(twin.path(), {"push", "-q", "origin", "main"});
        // git fails as a whole when one address refuses, so its exit code is ignored and the
        // remote-tracking branch is looked at instead. With A accepting and B refusing it exists;
        // with both refusing it doesn't.
        const bool git_moved = git_succeeds(twin.path(), {"rev-parse", "--verify", "-q", "origin/main"});
        EXPECT_EQ(git_succeeds(fixture.local.path(), {"rev-parse", "--verify", "-q", "origin/main"}),
                  git_moved);
        std::string refusals;
        // Builds the expected notes in the order of the configuration, one sentence for each
        // refusing address.
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (c.refusing[i]) refusals += " " + ours[i] + " didn't take it: pre-receive hook declined.";
        if (git_moved) {
            ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
            EXPECT_EQ(pushed["message"], "Published main to origin as main: 2 commits." + refusals);
        } else {
            EXPECT_EQ(pushed["error"], "origin refused main: pre-receive hook declined. Nothing was pushed.");
        }
        // Each server is asked directly. For {true, false} the first must lack main and the second
        // must have it, so a refusal doesn't keep the job from the next address.
        for (std::size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(git_succeeds(ours[i], {"rev-parse", "--verify", "-q", "main"}), !c.refusing[i]);
    }
}

// Two "url" lines: git fetches from the first and pushes to both; two "pushurl" lines: it pushes
// to each of them.
TEST(PushJob, PushesToEveryAddressOfTheRemote) {
    PushFixture fixture;
    TempDir second_folder;
    const fs::path second = second_folder / "second.git";
    run_git(second_folder.path(), {"init", "-q", "--bare", "-b", "main", second.string()});
    // The first address is the daemon's and this one a path, so a single push has to serve both
    // kinds.
    fixture.local.git({"config", "--add", "remote.origin.url", second.string()});
    auto pushed = fixture.run(PushFixture::push("main", "main", true));
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    const std::string tip = fixture.local.git({"rev-parse", "main"});
    EXPECT_EQ(fixture.on_server("main"), tip);
    EXPECT_EQ(run_git(second, {"rev-parse", "main"}), tip);

    // The fetch takes the first address's branches only.
    TempRepo elsewhere = TempRepo::with_commits(1);
    // This branch exists at the second address alone, so it would show up here only if that
    // address were fetched too.
    elsewhere.git({"push", "-q", second.string(), "main:only-second"});
    // Used for its fetch. It needs a branch that tracks something, which main does since it was
    // published with an upstream above; otherwise the job would refuse.
    auto fetched = fixture.run(jobs::PullAllJob{});
    EXPECT_EQ(fetched["kind"], "synced") << fetched.dump();
    EXPECT_THROW(fixture.local.git({"rev-parse", "--verify", "-q", "refs/remotes/origin/only-second"}),
                 std::exception);

    TempDir pushurl_folder;
    const fs::path third = pushurl_folder / "third.git";
    run_git(pushurl_folder.path(), {"init", "-q", "--bare", "-b", "main", third.string()});
    // From now on there are two url lines and two pushurl lines, with second.git among both. It
    // and third.git must take the push, while the daemon's repository, named by a url line only,
    // must not.
    fixture.local.git({"config", "--add", "remote.origin.pushurl", third.string()});
    fixture.local.git({"config", "--add", "remote.origin.pushurl", second.string()});
    // topic starts at main's tip, so the id read earlier serves for the comparisons below.
    fixture.local.git({"branch", "topic"});
    auto topic = fixture.run(PushFixture::push("topic", "topic"));
    ASSERT_EQ(topic["kind"], "synced") << topic.dump();
    EXPECT_EQ(run_git(third, {"rev-parse", "topic"}), tip);
    EXPECT_EQ(run_git(second, {"rev-parse", "topic"}), tip);
    EXPECT_THROW(fixture.on_server("topic"), std::exception);  // a pushurl replaces the urls
}

TEST(RepoJobs, ReachARemoteWrittenRelativeToTheRepositoryFolder) {
    PushFixture fixture;
    // The path is worked out from the repository's folder. It leads to the server only if the job
    // resolves it from there and not from the folder in which the tests run.
    const fs::path relative = fs::relative(fixture.bare, fixture.local.path());
    // Makes sure the address really is relative and leads out of the repository; otherwise the
    // rest would prove nothing.
    ASSERT_TRUE(relative.string().starts_with("../")) << relative;
    fixture.local.git({"remote", "set-url", "origin", relative.string()});
    fixture.local.git({"branch", "feature"});

    // Published with an upstream so that the pull at the end has a branch to work on. The steps
    // between take the same address through a push, a tag push and a deletion.
    EXPECT_EQ(fixture.run(PushFixture::push("main", "main", true))["kind"], "synced");
    auto pushed = fixture.run(PushFixture::push("feature", "feature"));
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    EXPECT_EQ(fixture.on_server("feature"), fixture.local.git({"rev-parse", "feature"}));
    fixture.local.git({"tag", "v1"});
    EXPECT_EQ(fixture.run(jobs::PushTagJob{"v1", "origin"})["kind"], "synced");
    auto deleted = fixture.run(jobs::DeleteOnRemoteJob{"origin", "branch", "feature"});
    EXPECT_EQ(deleted["message"], "Deleted branch feature on origin.") << deleted.dump();
    auto pulled = fixture.run(jobs::PullAllJob{});
    EXPECT_EQ(pulled["kind"], "synced") << pulled.dump();
}

}  // namespace
}  // namespace morvik::test
