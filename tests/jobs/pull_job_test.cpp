// The pull jobs against local remotes made by git: a branch checked out, checked out in a linked
// worktree, not checked out, ahead, diverged, and the pull of every branch.
#include <gtest/gtest.h>

#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "network/remote_checks.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;

// Members are set up in declaration order, so clones has to stay above local, which is only a path
// inside it until the constructor clones there. upstream has a work tree of its own and is
// committed to directly; the jobs act on local, which learns of those commits only by fetching.
struct PullFixture {
    TempRepo upstream = TempRepo::with_commits(1);
    TempDir clones;
    std::filesystem::path local = clones / "local";
    JobTestApp app;

    // The branches are made before the clone, so that it starts with origin/feature and
    // origin/other. git clone creates a local branch only for the one it checks out, hence the two
    // tracking branches made by hand, without which a pull of them would have nothing to follow.
    // main stays checked out in local, and the three branches start level with origin.
    PullFixture() {
        upstream.git({"branch", "feature"});
        upstream.git({"branch", "other"});
        run_git(clones.path(), {"clone", "-q", upstream.path_text(), local.string()});
        for (const char* branch : {"feature", "other"})
            git({"branch", "-q", "--track", branch, std::string{"origin/"} + branch});
    }

    std::string git(const std::vector<std::string>& args) const { return run_git(local, args); }
    // Commits a file whose content is its own name and leaves the upstream on that branch. The
    // line end is added to the returned id so that it compares equal to the output of rev-parse,
    // which keeps its own.
    std::string upstream_commit(const std::string& branch, const std::string& file) {
        upstream.git({"checkout", "-q", branch});
        upstream.write(file, file);
        return upstream.commit_all(file) + "\n";
    }

    // Waits for the job's last event and returns it, so a job that fails comes back as an event of
    // kind "failed". Only a job that could not be started throws.
    Json run(jobs::RepoJob job) {
        auto id = jobs::spawn_repo_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                      local.string(), std::nullopt, false},
                                       std::move(job));
        if (!id) throw std::runtime_error(id.error());
        return app.wait_for_final(*id);
    }
};

TEST(PullJob, FastForwardsTheCheckedOutBranchWithItsFiles) {
    PullFixture fixture;
    std::string tip = fixture.upstream_commit("main", "new.txt");
    auto synced = fixture.run(jobs::PullJob{"main"});
    ASSERT_EQ(synced["kind"], "synced") << synced.dump();
    EXPECT_EQ(synced["message"], "Pulled 1 commit into main (fast-forward to origin/main).");
    EXPECT_EQ(synced["commands"], Json::array({"git pull --ff-only"}));
    EXPECT_EQ(fixture.git({"rev-parse", "main"}), tip);
    EXPECT_TRUE(std::filesystem::exists(fixture.local / "new.txt"));
    // An empty status proves that index and files moved along with the branch. Had only the
    // reference moved, new.txt would be listed here as deleted.
    EXPECT_EQ(fixture.git({"status", "--porcelain"}), "");
    EXPECT_EQ(fixture.git({"reflog", "-1", "--format=%gs", "main"}), "pull: fast-forward\n");
    // The fetch told the job's recorder what origin has: the snapshot shows it checked.
    auto stored = network::load_remote_checks(fixture.app.state().remote_checks_path);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_TRUE(stored->repos.at(fixture.local.string()).contains("origin"));
    EXPECT_FALSE(synced["snapshot"]["remotes"][0]["checked_at"].is_null());
}

TEST(PullJob, MovesABranchCheckedOutNowhereByReferenceOnly) {
    PullFixture fixture;
    fixture.upstream_commit("feature", "a.txt");
    // Only the second tip is kept, as it is where feature must end; the commit before it makes the
    // message count 2.
    std::string tip = fixture.upstream_commit("feature", "b.txt");
    auto synced = fixture.run(jobs::PullJob{"feature"});
    ASSERT_EQ(synced["kind"], "synced") << synced.dump();
    EXPECT_EQ(synced["message"], "Pulled 2 commits into feature (fast-forward to origin/feature).");
    EXPECT_EQ(
        synced["commands"],
        Json::array({"git fetch origin", "git update-ref refs/heads/feature refs/remotes/origin/feature"}));
    EXPECT_EQ(fixture.git({"rev-parse", "feature"}), tip);
    // main is what is checked out here, so the files of feature must not appear in this folder.
    EXPECT_FALSE(std::filesystem::exists(fixture.local / "a.txt"));
}

TEST(PullJob, UpdatesTheLinkedWorktreeThatHasTheBranch) {
    PullFixture fixture;
    const auto linked = fixture.clones / "linked";
    // With feature checked out in a second folder, moving the reference alone would leave that
    // folder's files and index behind the branch. The pull therefore has to be a merge run inside
    // it, which the "git -C" command below shows.
    fixture.git({"worktree", "add", "-q", linked.string(), "feature"});
    std::string tip = fixture.upstream_commit("feature", "a.txt");
    auto synced = fixture.run(jobs::PullJob{"feature"});
    ASSERT_EQ(synced["kind"], "synced") << synced.dump();
    EXPECT_EQ(synced["commands"], Json::array({"git fetch origin", "git -C " + linked.string() +
                                                                       " merge --ff-only origin/feature"}));
    EXPECT_TRUE(std::filesystem::exists(linked / "a.txt"));
    EXPECT_EQ(run_git(linked, {"status", "--porcelain"}), "");
    EXPECT_EQ(fixture.git({"rev-parse", "feature"}), tip);
}

// A lock file left by another program refuses the pull before its first change: the files, the
// index and the branch stay as they were, and the lock is named.
TEST(PullJob, ALeftoverLockRefusesBeforeAnythingMoves) {
    // Each lock is a path inside the clone's .git folder. The cases for main cover its reference,
    // its index and HEAD; those for feature cover its reference and the index of the linked
    // worktree, which git keeps under worktrees/linked and not beside the main one.
    const struct {
        std::string branch, lock;
    } cases[] = {
        {"main", "refs/heads/main.lock"},
        {"main", "index.lock"},
        {"main", "HEAD.lock"},
        {"feature", "refs/heads/feature.lock"},
        {"feature", "worktrees/linked/index.lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        PullFixture fixture;
        // The worktree is added before the lock is written, because git itself would stumble over
        // some of these locks.
        fixture.git({"worktree", "add", "-q", (fixture.clones / "linked").string(), "feature"});
        fixture.upstream_commit(c.branch, "new.txt");
        const std::string before = fixture.git({"rev-parse", c.branch});
        const std::string index_before = read_file(fixture.local / ".git" / "index");
        // An empty file is enough: git takes a lock by creating the file, and fails if it exists.
        write_file(fixture.local / ".git" / c.lock, "");
        auto event = fixture.run(jobs::PullJob{c.branch});
        EXPECT_EQ(event["kind"], "failed");
        EXPECT_NE(event["error"].get<std::string>().find("unable to create '"), std::string::npos) << event;
        EXPECT_NE(event["error"].get<std::string>().find(c.lock), std::string::npos) << event;
        std::filesystem::remove(fixture.local / ".git" / c.lock);
        EXPECT_EQ(fixture.git({"rev-parse", c.branch}), before);
        // Comparing the bytes also catches an index that was rewritten with the same entries.
        EXPECT_EQ(read_file(fixture.local / ".git" / "index"), index_before);
        EXPECT_FALSE(std::filesystem::exists(fixture.local / "new.txt"));
        EXPECT_FALSE(std::filesystem::exists(fixture.clones / "linked" / "new.txt"));
    }
}

TEST(PullJob, RefusesWhatIsNoFastForwardAndChangesNothing) {
    PullFixture fixture;
    fixture.upstream_commit("main", "theirs.txt");
    fixture.upstream_commit("main", "theirs2.txt");
    // The clone commits without having fetched, so its commit sits beside the two upstream ones: 1
    // here, 2 there. The commit on feature further down has no counterpart upstream, which leaves
    // that branch merely ahead.
    write_file(fixture.local / "mine.txt", "mine");
    fixture.git({"add", "mine.txt"});
    fixture.git({"commit", "-q", "-m", "mine"});
    std::string before = fixture.git({"rev-parse", "main"});
    fixture.git({"checkout", "-q", "feature"});
    write_file(fixture.local / "x.txt", "x");
    fixture.git({"add", "x.txt"});
    fixture.git({"commit", "-q", "-m", "ahead"});
    fixture.git({"checkout", "-q", "main"});
    // A remote of "." means the upstream is a branch of this same repository. There is nothing to
    // fetch for it, and the job answers as for a branch without an upstream.
    fixture.git({"config", "branch.other.remote", "."});

    const struct {
        std::string branch, kind, text;
    } cases[] = {
        {"main", "failed",
         "main and origin/main have diverged (1 here, 2 there): that needs a merge, which isn't built yet. "
         "Fetched; nothing else changed."},
        {"feature", "synced", "Already up to date: feature has everything on origin/feature."},
        {"other", "failed", "other doesn't track anything: publish it, or track a remote branch, first"},
        {"nope", "failed", "no such branch: nope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch);
        auto event = fixture.run(jobs::PullJob{c.branch});
        EXPECT_EQ(event["kind"], c.kind);
        EXPECT_EQ(c.kind == "failed" ? event["error"] : event["message"], c.text);
    }
    EXPECT_EQ(fixture.git({"rev-parse", "main"}), before);
    // The refused pull of main still fetched: origin/main has moved to the upstream's tip while
    // main stayed.
    EXPECT_EQ(fixture.git({"rev-parse", "origin/main"}), fixture.upstream.git({"rev-parse", "main"}));
}

TEST(PullJob, ACheckedOutBranchWithLocalChangesInTheWayDoesNotMove) {
    PullFixture fixture;
    // Written directly, as upstream_commit would use the file's name as its content. The upstream
    // is still on main here, so the commit lands on the branch that is pulled.
    fixture.upstream.write("file1.txt", "theirs");
    fixture.upstream.commit_all("change");
    write_file(fixture.local / "file1.txt", "mine");
    std::string before = fixture.git({"rev-parse", "main"});
    auto failed = fixture.run(jobs::PullJob{"main"});
    EXPECT_EQ(failed["error"],
              "your local changes would be overwritten by the pull: file1.txt — commit them first");
    EXPECT_EQ(fixture.git({"rev-parse", "main"}), before);
    EXPECT_EQ(read_file(fixture.local / "file1.txt"), "mine");
}

// The worktrees of this repository cannot be listed (its work folder is set elsewhere and is no
// repository): the checked-out branch still brings its work tree along.
TEST(PullJob, TheCheckedOutBranchMovesWithItsFilesWhenWorktreesCannotBeListed) {
    PullFixture fixture;
    const auto elsewhere = fixture.clones / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The files move to the new work folder and .git stays, so that once core.worktree points
    // there the index matches the files and the final status can be empty.
    for (const auto& entry : std::filesystem::directory_iterator(fixture.local))
        if (entry.path().filename() != ".git")
            std::filesystem::rename(entry.path(), elsewhere / entry.path().filename());
    fixture.git({"config", "core.worktree", elsewhere.string()});
    std::string tip = fixture.upstream_commit("main", "new.txt");
    auto synced = fixture.run(jobs::PullJob{"main"});
    ASSERT_EQ(synced["kind"], "synced") << synced.dump();
    EXPECT_EQ(fixture.git({"rev-parse", "main"}), tip);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "new.txt"));
    EXPECT_EQ(fixture.git({"status", "--porcelain"}), "");
}

TEST(PullAllJob, PullsWhatCanMoveAndNamesTheSkippedBranches) {
    PullFixture fixture;
    fixture.upstream_commit("main", "m.txt");
    for (const char* file : {"f1", "f2", "f3", "f4"}) fixture.upstream_commit("feature", file);
    fixture.upstream_commit("other", "o.txt");
    // The file is untracked while main is checked out, travels along to other and is committed
    // there. With o.txt upstream, other is then 1 ahead and 1 behind, so it can't be
    // fast-forwarded; going back to main makes that the branch pulled with its files.
    write_file(fixture.local / "mine.txt", "mine");
    fixture.git({"checkout", "-q", "other"});
    fixture.git({"add", "mine.txt"});
    fixture.git({"commit", "-q", "-m", "mine"});
    fixture.git({"checkout", "-q", "main"});
    auto synced = fixture.run(jobs::PullAllJob{});
    ASSERT_EQ(synced["kind"], "synced") << synced.dump();
    EXPECT_EQ(
        synced["message"],
        "Pulled 2 branches: feature (4), main (1). Skipped 1: other: other and origin/other have diverged "
        "(1 here, 1 there): that needs a merge, which isn't built yet.");
    // One fetch serves all the branches. feature is moved by reference, main by a merge since it
    // is checked out, and the skipped branch leaves no command.
    EXPECT_EQ(
        synced["commands"],
        Json::array({"git fetch origin", "git update-ref refs/heads/feature refs/remotes/origin/feature",
                     "git merge --ff-only origin/main"}));
    // A second run finds feature and main level, but the diverged branch is named again, since
    // pulling does nothing to settle it.
    EXPECT_EQ(
        fixture.run(jobs::PullAllJob{})["message"],
        "Already up to date: no branch is behind what it tracks. Skipped 1: other: other and origin/other "
        "have diverged (1 here, 1 there): that needs a merge, which isn't built yet.");
}

TEST(PullAllJob, RefusesWhenNoBranchTracksAnything) {
    // This repository has no remote, so its branch has no upstream.
    TempRepo lonely = TempRepo::with_commits(1);
    JobTestApp app;
    auto id = jobs::spawn_repo_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                  lonely.path_text(), std::nullopt, false},
                                   jobs::PullAllJob{});
    // The job does start; the refusal arrives as its final event, after the opening progress
    // message checked below.
    ASSERT_TRUE(id.has_value());
    auto failed = app.wait_for_final(*id);
    EXPECT_EQ(failed["error"],
              "no branch here tracks anything: publish one, or track a remote branch, first");
    auto events = app.events_of(*id);
    EXPECT_EQ(events.front()["message"], "Pulling every branch…");
}

}  // namespace
}  // namespace morvik::test
