// The clone job against a real git daemon: a clone into a new or an existing empty folder, a
// server without a default branch, the refusals, and a failing clone that leaves no trace.
#include "jobs/clone_job.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "git/commits/commit_node_cache.hpp"
#include "git/opening/generated_config.hpp"
#include "jobs/job_test_app.hpp"
#include "support/git_daemon.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;
namespace fs = std::filesystem;

// Serves two bare repositories from a git daemon: project.git with two commits on main, and
// empty.git with none. The daemon is declared last and so destroyed first, before the folder it
// serves is removed.
struct CloneFixture {
    TempDir served;
    TempDir target;
    JobTestApp app;
    std::unique_ptr<GitDaemon> daemon;

    CloneFixture() {
        // This repository lives only until the constructor ends; the push has by then copied its
        // commits into project.git.
        TempRepo work = TempRepo::with_commits(2);
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", "project.git"});
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", "empty.git"});
        work.git({"push", "-q", (served / "project.git").string(), "main"});
        daemon = std::make_unique<GitDaemon>(served.path());
    }

    // Runs one clone to its final event. Bad requests are tested through this too: they come back
    // as a "failed" event, while an exception means that the job didn't start.
    Json clone(const std::string& url, const std::string& dest, bool submodules = false) {
        auto id = jobs::spawn_clone_job(
            jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, dest, std::nullopt, false},
            jobs::CloneRequest{url, dest, submodules});
        if (!id) throw std::runtime_error(id.error());
        auto final_event = app.wait_for_final(*id);
        // Even a request that is refused announces the connection first, so this holds for every
        // clone in the tests.
        EXPECT_EQ(app.events_of(*id).front()["message"], "Connecting…");
        return final_event;
    }
};

TEST(CloneJob, ClonesIntoANewOrAnEmptyFolderAndNamesTheCheckout) {
    CloneFixture fixture;
    // The blanks around the address have to be trimmed: the command expected below shows it
    // without them.
    const std::string url = "  " + fixture.daemon->url("project.git") + "\n";
    const std::string fresh = (fixture.target / "fresh").string();
    auto cloned = fixture.clone(url, fresh);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["path"], fresh);
    EXPECT_EQ(cloned["message"], "Cloned into " + fresh + ", main checked out.");
    EXPECT_EQ(cloned["commands"],
              Json::array({"git clone " + fixture.daemon->url("project.git") + " " + fresh}));
    // Both names must resolve to one commit, so the remote-tracking branch was written along with
    // the checkout.
    EXPECT_EQ(run_git(fresh, {"rev-parse", "origin/main"}), run_git(fresh, {"rev-parse", "HEAD"}));
    EXPECT_TRUE(fs::exists(fs::path{fresh} / "file2.txt"));

    // A folder that exists is accepted as long as it is empty.
    const std::string empty = (fixture.target / "empty").string();
    fs::create_directory(empty);
    EXPECT_EQ(fixture.clone(fixture.daemon->url("project.git"), empty)["kind"], "cloned");
    EXPECT_TRUE(fs::exists(fs::path{empty} / "file1.txt"));

    // empty.git has main as its HEAD, but with no commits there is no branch to advertise, so the
    // clone falls back to master for its first branch.
    const std::string bare_clone = (fixture.target / "of-empty").string();
    EXPECT_EQ(
        fixture.clone(fixture.daemon->url("empty.git"), bare_clone)["message"],
        "Cloned into " + bare_clone +
            ", nothing checked out (the server has no default branch), master set up as its first branch.");
}

TEST(CloneJob, AnEmptyRepositoryStartsWithTheBranchTheSettingsName) {
    CloneFixture fixture;
    // The server's HEAD names trunk, which protocol v0 does not show.
    run_git(fixture.served.path(), {"init", "-q", "--bare", "-b", "trunk", "trunk.git"});
    const fs::path over = fixture.target / "over.gitconfig";
    write_file(over, "[init]\n\tdefaultBranch = trunk\n");
    // Both rounds clone the same trunk.git. Without a setting the branch is master, although the
    // server's HEAD says trunk, so the name in the second round comes from the configuration file
    // and not from the server.
    const struct {
        std::optional<fs::path> over;
        std::string branch;
    } cases[] = {{std::nullopt, "master"}, {over, "trunk"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch);
        git::replace_generated_config(git::GeneratedConfig{{std::nullopt, c.over}, {}, {}});
        const std::string dest = (fixture.target / ("of-" + c.branch)).string();
        auto cloned = fixture.clone(fixture.daemon->url("trunk.git"), dest);
        // Reset before the first assertion that can leave the test, so that a failure here doesn't
        // carry the changed configuration into later tests.
        git::replace_generated_config(std::nullopt);
        ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
        EXPECT_EQ(cloned["message"], "Cloned into " + dest +
                                         ", nothing checked out (the server has no default "
                                         "branch), " +
                                         c.branch + " set up as its first branch.");
        // The branch has no commit yet, so rev-parse could not resolve it; symbolic-ref reads the
        // name that HEAD holds.
        EXPECT_EQ(run_git(dest, {"symbolic-ref", "HEAD"}), "refs/heads/" + c.branch + "\n");
        // The whole output is compared, so the new branch must be set to follow origin and no
        // other branch may be configured.
        EXPECT_EQ(run_git(dest, {"config", "--local", "--get-regexp", "^branch\\."}),
                  "branch." + c.branch + ".remote origin\nbranch." + c.branch + ".merge refs/heads/" +
                      c.branch + "\n");
    }
}

TEST(CloneJob, ClonesTheSubmodulesWhenAskedAndCountsThem) {
    CloneFixture fixture;
    TempRepo super = TempRepo::with_commits(1);
    // The submodule is added by the daemon's address, which is recorded in super, so the clone
    // later fetches lib from the daemon as well.
    super.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q",
               fixture.daemon->url("project.git"), "lib"});
    super.git({"commit", "-q", "-m", "Add lib"});
    // Made after the daemon started, which is enough, because the daemon looks a repository up
    // when it is asked for.
    run_git(fixture.served.path(), {"init", "-q", "--bare", "-b", "main", "super.git"});
    super.git({"push", "-q", (fixture.served / "super.git").string(), "main"});

    const std::string dest = (fixture.target / "super").string();
    // The last argument asks for submodules; the other tests leave it at false.
    auto cloned = fixture.clone(fixture.daemon->url("super.git"), dest, true);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["message"], "Cloned into " + dest + ", main checked out, 1 submodule.");
    EXPECT_TRUE(fs::exists(fs::path{dest} / "lib" / "file2.txt"));
    // git starts the line with "-" for a submodule that was not set up and "+" for one at another
    // commit; a space means neither.
    EXPECT_EQ(run_git(dest, {"submodule", "status"}).substr(0, 1),
              " ");  // checked out at the recorded commit
}

// The pack file of a repository's objects folder, the only one after a repack.
fs::path only_pack(const fs::path& objects) {
    for (const auto& entry : fs::directory_iterator{objects / "pack"})
        if (entry.path().extension() == ".pack") return entry.path();
    // The empty path stands for "no pack", which the caller has to check before using the result.
    return {};
}

// As git clones a local path, a local source by path or file:// URL gives its object files to the
// clone (hard links on one file system) instead of a pack made anew; the clone is git's own.
TEST(CloneJob, ALocalRepositoryIsClonedByLinkingItsObjectFiles) {
    CloneFixture fixture;
    const fs::path source = fixture.served / "project.git";
    // Puts all objects into one pack and deletes what it replaces, so there is a single file whose
    // link can be looked for in the clone.
    run_git(source, {"repack", "-q", "-a", "-d"});
    const fs::path pack = only_pack(source / "objects");
    ASSERT_FALSE(pack.empty());
    for (const std::string& url : {source.string(), "file://" + source.string()}) {
        SCOPED_TRACE(url);
        const fs::path dest = fixture.target / "ours";
        // git's own clone of the same address is the model to compare with; both folders are
        // removed after each round so that the next can use the same names.
        const fs::path theirs = fixture.target / "theirs";
        auto cloned = fixture.clone(url, dest.string());
        ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
        EXPECT_EQ(cloned["message"], "Cloned into " + dest.string() + ", main checked out.");
        EXPECT_EQ(cloned["commands"], Json::array({"git clone " + url + " " + dest.string()}));
        run_git(fixture.target.path(), {"clone", "-q", url, theirs.string()});
        // References, HEAD, remote and branch settings, index and status must read the same in
        // both clones.
        for (const std::vector<std::string>& query : {std::vector<std::string>{"for-each-ref"},
                                                      {"symbolic-ref", "HEAD"},
                                                      {"config", "--get-regexp", "^(remote|branch)\\."},
                                                      {"ls-files", "-s"},
                                                      {"status", "--porcelain"}})
            EXPECT_EQ(run_git(dest, query), run_git(theirs, query)) << query.front();
        // run_git throws when git fails, so a damaged or incomplete object store ends the test
        // here.
        run_git(dest, {"fsck", "--no-progress"});
        const fs::path linked = dest / ".git" / "objects" / "pack" / pack.filename();
        ASSERT_TRUE(fs::exists(linked));
        // True only if both paths lead to the same file on disk, so a copy with equal bytes would
        // not pass. This needs source and target to lie on one file system.
        EXPECT_TRUE(fs::equivalent(linked, pack));
        fs::remove_all(dest);
        fs::remove_all(theirs);
    }
}

// The clone costs what git's does: it reads none of the history it received, which the first
// opening reads as far as its answers need.
TEST(CloneJob, ReadsNoHistoryOfItsOwn) {
    CloneFixture fixture;
    TempRepo work = TempRepo::with_commits(40);
    const fs::path source = fixture.served / "long.git";
    run_git(fixture.served.path(), {"init", "-q", "--bare", "-b", "main", "long.git"});
    work.git({"push", "-q", source.string(), "main"});
    // A window of 0 leaves git nothing to compare objects with, so the new pack is written without
    // deltas.
    run_git(source, {"repack", "-q", "-adf", "--window=0"});
    TempDir data;
    // Sends the cache to a folder of this test's own, so a file found there afterwards can only
    // have come from this clone.
    git::set_cache_folder(data / "cache");
    const fs::path dest = fixture.target / "long";
    auto cloned = fixture.clone(source.string(), dest.string());
    // Put back before the assertion, which would otherwise leave the test with the setting still
    // changed.
    git::set_cache_folder(std::nullopt);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    std::vector<fs::path> files;
    // The folder may never have been made, which is as good as empty; listing it without this
    // check would throw.
    if (fs::exists(data / "cache"))
        for (const auto& entry : fs::directory_iterator(data / "cache")) files.push_back(entry.path());
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(files.empty()) << files.front();
}

TEST(CloneJob, RefusesWithoutTouchingTheDestination) {
    CloneFixture fixture;
    const std::string url = fixture.daemon->url("project.git");
    const std::string file = (fixture.target / "a-file").string();
    write_file(file, "mine");
    const std::string full = (fixture.target / "full").string();
    fs::create_directory(full);
    write_file(fs::path{full} / "keep.txt", "mine");
    // An address of blanks only counts as empty after trimming. A plain file as destination is
    // refused with the same words as a folder that has something in it.
    const struct {
        std::string url, dest, error;
    } cases[] = {
        {" \t ", (fixture.target / "x").string(), "the URL must not be empty"},
        {url, "", "choose a folder to clone into"},
        {url, file, file + " already exists and isn't empty: choose another folder. Nothing was cloned."},
        {url, full, full + " already exists and isn't empty: choose another folder. Nothing was cloned."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        auto failed = fixture.clone(c.url, c.dest);
        EXPECT_EQ(failed["kind"], "failed");
        EXPECT_EQ(failed["error"], c.error);
    }
    // The refusals must also leave what was there as it was, and the first case must not have
    // created its folder.
    EXPECT_EQ(read_file(file), "mine");
    EXPECT_EQ(read_file(fs::path{full} / "keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(fixture.target / "x"));
}

// A shallow source by path or file:// would give a clone whose oldest commits lack their parents
// (git fsck finds them missing): it is refused, and nothing is made.
// Every spelling git takes of a repository on this machine: its path, a link to it, file:// with
// no host or with localhost, %-escapes, and for a repository with a work tree a linked worktree.
std::vector<std::string> local_spellings(const fs::path& repo, const fs::path& links) {
    const std::string path = repo.string();
    // The link's name gets a space on purpose, so that the address built from it below needs an
    // escape.
    const fs::path link = links / (repo.filename().string() + " link");
    fs::create_directory_symlink(repo, link);
    std::string escaped = "file://" + links.string() + "/";
    // Escapes only the blank: "shallow link" becomes "shallow%20link". Other characters that need
    // escaping in an address would pass unchanged.
    for (char c : link.filename().string()) escaped += c == ' ' ? std::string{"%20"} : std::string(1, c);
    std::vector<std::string> spellings{path, link.string(), "file://" + path, "file://localhost" + path,
                                       escaped};
    // A bare repository has no .git inside it, so it gets no worktree spelling.
    if (fs::exists(repo / ".git")) {
        const fs::path worktree = links / (repo.filename().string() + "-worktree");
        // Detached, because git won't check out a branch in a second worktree while the first one
        // has it.
        run_git(repo, {"worktree", "add", "-q", "--detach", worktree.string()});
        spellings.push_back(worktree.string());
    }
    return spellings;
}

// By any spelling, a local source is cloned whole, as git clones it, and the configuration keeps
// the address as written.
TEST(CloneJob, ClonesALocalRepositoryByEverySpellingGitTakes) {
    CloneFixture fixture;
    TempRepo source = TempRepo::with_commits(2);
    // Numbers the destinations, since each copy stays in place while the next spelling is cloned.
    int n = 0;
    for (const std::string& url : local_spellings(source.path(), fixture.target.path())) {
        SCOPED_TRACE(url);
        const fs::path dest = fixture.target / ("copy-" + std::to_string(n++));
        auto cloned = fixture.clone(url, dest.string());
        ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
        run_git(dest, {"fsck", "--no-progress"});
        // The linked worktree is detached at the same commit as main, so one expected id fits
        // every spelling.
        EXPECT_EQ(run_git(dest, {"rev-parse", "HEAD"}), source.git({"rev-parse", "main"}));
        // The address is stored as given, with its link or its %20, and not resolved to the real
        // path.
        EXPECT_EQ(run_git(dest, {"config", "remote.origin.url"}), url + "\n");
        run_git(fixture.target.path(),
                {"clone", "-q", url, (dest.string() + "-by-git")});  // git takes it too
    }
}

TEST(CloneJob, RefusesAShallowLocalSource) {
    CloneFixture fixture;
    const fs::path shallow = fixture.served / "shallow";
    // Cloned through the daemon, because git ignores --depth when it clones from a plain local
    // path.
    run_git(fixture.served.path(),
            {"clone", "-q", "--depth", "1", fixture.daemon->url("project.git"), shallow.string()});
    // This file is git's list of the commits where history was cut; without it the source would be
    // complete and the test would prove nothing.
    ASSERT_TRUE(fs::exists(shallow / ".git" / "shallow"));
    // The linked worktree has no such file in its own folder, so the refusal must also hold when
    // the cut is recorded in the main repository's git folder.
    for (const std::string& url : local_spellings(shallow, fixture.served.path())) {
        SCOPED_TRACE(url);
        // One destination serves all rounds, which works only because a refusal creates nothing.
        const fs::path dest = fixture.target / "copy";
        auto failed = fixture.clone(url, dest.string());
        EXPECT_EQ(failed["kind"], "failed") << failed.dump();
        EXPECT_EQ(failed["error"], url +
                                       " is a shallow repository: its history stops short, so it can't be "
                                       "cloned whole. Nothing was cloned.");
        EXPECT_FALSE(fs::exists(dest));
    }
}

// A link as destination stays a link, as git keeps it: a clone goes into the empty folder it names
// and a failed one leaves that folder empty; a link to nowhere is refused and left alone.
TEST(CloneJob, ALinkAsDestinationIsKept) {
    CloneFixture fixture;
    const fs::path folder = fixture.target / "folder";
    const fs::path link = fixture.target / "link";
    fs::create_directory(folder);
    fs::create_directory_symlink(folder, link);
    // The failing clone goes first: it has to leave the folder empty, or the clone after it would
    // be refused.
    auto failed = fixture.clone(fixture.daemon->url("missing.git"), link.string());
    EXPECT_EQ(failed["kind"], "failed") << failed.dump();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_empty(folder));

    auto cloned = fixture.clone(fixture.daemon->url("project.git"), link.string());
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["message"], "Cloned into " + link.string() + ", main checked out.");
    EXPECT_TRUE(fs::is_symlink(link));
    // Run in the folder itself and not through the link, to show that the repository landed there.
    run_git(folder, {"fsck", "--no-progress"});

    // Following this link finds nothing, so a check that only asks whether the target exists would
    // take the destination for free. The link itself has to count as something already there.
    const fs::path dangling = fixture.target / "dangling";
    fs::create_directory_symlink(fixture.target / "nowhere", dangling);
    EXPECT_EQ(
        fixture.clone(fixture.daemon->url("project.git"), dangling.string())["error"],
        dangling.string() + " already exists and isn't empty: choose another folder. Nothing was cloned.");
    EXPECT_TRUE(fs::is_symlink(dangling));
    // The clone must not create the folder that the link points to either.
    EXPECT_FALSE(fs::exists(fixture.target / "nowhere"));
    // git refuses it too.
    EXPECT_THROW(
        run_git(fixture.target.path(), {"clone", "-q", fixture.daemon->url("project.git"), "dangling"}),
        std::exception);
}

TEST(CloneJob, AFailedCloneRemovesTheFolderItMadeAndEmptiesOneThatWasThere) {
    CloneFixture fixture;
    const std::string missing = fixture.daemon->url("missing.git");
    const std::string fresh = (fixture.target / "fresh").string();
    auto failed = fixture.clone(missing, fresh);
    ASSERT_EQ(failed["kind"], "failed");
    const std::string error = failed["error"];
    // The reason in the middle comes from the failed transfer, so only the fixed words around it
    // are compared.
    EXPECT_TRUE(error.starts_with("clone failed: ")) << error;
    EXPECT_TRUE(error.ends_with(". Nothing was cloned.")) << error;
    // The reason may end with a full stop of its own, which must not be doubled when the last
    // sentence is added.
    EXPECT_EQ(error.find(".. Nothing"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(fresh));

    // This folder was there before the clone, so the clean-up may remove only what is in it,
    // unlike the folder above, which goes entirely.
    const std::string empty = (fixture.target / "empty").string();
    fs::create_directory(empty);
    EXPECT_EQ(fixture.clone(missing, empty)["kind"], "failed");
    EXPECT_TRUE(fs::is_directory(empty));
    EXPECT_TRUE(fs::is_empty(empty));
}

}  // namespace
}  // namespace morvik::test
