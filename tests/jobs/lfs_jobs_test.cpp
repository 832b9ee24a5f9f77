// The LFS steps of the jobs against a git daemon and the test LFS server: a clone that gets its
// LFS files, a clone whose server lacks one, and the LfsPull job.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "jobs/clone_job.hpp"
#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "lfs/locks_client.hpp"
#include "support/git_daemon.hpp"
#include "support/lfs_server.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;
namespace fs = std::filesystem;

// project.git holds two LFS files made by git-lfs and a .lfsconfig naming the test server.
struct LfsFixture {
    LfsServer server;
    // Root of the git daemon: project.git is created in it, and the daemon is given this folder as
    // its base.
    TempDir served;
    TempDir target;
    JobTestApp app;
    // Stays null until the end of the constructor, since project.git has to exist and be pushed to
    // first. Declared after the folders and the app, it is destroyed before them.
    std::unique_ptr<GitDaemon> daemon;
    // Id of the job started last. Both clone() and run() overwrite it, and progress() reads it.
    std::string last_id;
    // Element i becomes f{i}.bin. The sizes are 20000 and 12 bytes, 20012 together, which at 1024
    // to the KB is 19.5 and shows up in the progress texts as 19 KB.
    std::vector<std::string> contents = {std::string(20000, 'a'), "second file\n"};

    LfsFixture() {
        TempRepo work = TempRepo::empty();
        // The filter has to be set up and .gitattributes written before the .bin files are
        // committed. Otherwise git would store their real contents instead of LFS pointers.
        work.git({"lfs", "install", "--local"});
        work.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        // Committed with the files, so a clone learns the server's address from its own checkout
        // without any setting of its own.
        work.write(".lfsconfig", "[lfs]\n\turl = " + server.url() + "\n");
        for (std::size_t i = 0; i < contents.size(); ++i) work.write(fmt::format("f{}.bin", i), contents[i]);
        work.commit_all("lfs files");
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", "project.git"});
        // --no-verify skips the pre-push hook of git-lfs, which would upload the objects. The LFS
        // server therefore starts without them, and a test decides with put_object which ones it
        // has.
        work.git({"push", "-q", "--no-verify", (served / "project.git").string(), "HEAD:main"});
        daemon = std::make_unique<GitDaemon>(served.path());
    }

    // Starts a clone through the daemon and blocks until the job's final event, which it returns.
    // A job that can't be started throws, as gtest's ASSERT macros don't work in a function that
    // returns a value.
    Json clone(const std::string& dest) {
        auto id = jobs::spawn_clone_job(
            jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, dest, std::nullopt, false},
            jobs::CloneRequest{daemon->url("project.git"), dest, false});
        if (!id) throw std::runtime_error(id.error());
        last_id = *id;
        return app.wait_for_final(*id);
    }

    // The same for a job on the repository at path. The job is moved in, so a caller that wants to
    // run it twice builds it twice.
    Json run(const std::string& path, jobs::RepoJob job) {
        auto id = jobs::spawn_repo_job(
            jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, path, std::nullopt, false},
            std::move(job));
        if (!id) throw std::runtime_error(id.error());
        last_id = *id;
        return app.wait_for_final(*id);
    }

    // The progress texts of the last job, its final message left out.
    std::vector<std::string> progress() {
        std::vector<std::string> texts;
        // Needs a job that has run to its end. The last event is then the final one, and pop_back
        // would have nothing to remove if no event had been recorded.
        auto events = app.events_of(last_id);
        events.pop_back();
        for (const auto& event : events)
            if (event.contains("message")) texts.push_back(event["message"]);
        return texts;
    }
};

TEST(CloneJobLfs, LeavesRealFilesAndACleanStatus) {
    LfsFixture fixture;
    for (const auto& content : fixture.contents) fixture.server.put_object(content);
    const std::string dest = (fixture.target / "c").string();
    auto cloned = fixture.clone(dest);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["message"], "Cloned into " + dest + ", main checked out, Git LFS files fetched.");
    // The job reports the git commands that match its work, and the LFS step shows up as a command
    // of its own after the clone.
    EXPECT_EQ(cloned["commands"], Json::array({"git clone " + fixture.daemon->url("project.git") + " " + dest,
                                               "git -C " + dest + " lfs pull"}));
    EXPECT_EQ(read_file(fs::path{dest} / "f0.bin"), fixture.contents[0]);
    EXPECT_EQ(read_file(fs::path{dest} / "f1.bin"), fixture.contents[1]);
    // Empty output means git takes the real contents for the committed pointers. A file replaced
    // behind git's back would be listed as modified.
    EXPECT_EQ(run_git(dest, {"status", "--porcelain"}), "");
    auto texts = fixture.progress();
    // The clone's own progress may come before this text, so it is searched for instead of being
    // expected at a fixed place.
    auto fetching = std::find(texts.begin(), texts.end(), "Fetching Git LFS files…");
    ASSERT_NE(fetching, texts.end());
    EXPECT_EQ(fetching[1], "Downloading Git LFS files: 0 of 2, 0 bytes of 19 KB…");
    EXPECT_EQ(texts.back(), "Downloading Git LFS files: 2 of 2, 19 KB of 19 KB…");
}

TEST(CloneJobLfs, APartialDeliveryIsNamedInTheNotes) {
    LfsFixture fixture;
    // Only f0.bin can be delivered; the object of f1.bin is unknown to the server.
    fixture.server.put_object(fixture.contents[0]);
    const std::string dest = (fixture.target / "c").string();
    auto cloned = fixture.clone(dest);
    // The missing object doesn't fail the job: the kind is still "cloned", and the gap is told in
    // the message alone.
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["message"],
              "Cloned into " + dest +
                  ", main checked out. Not everything came: 1 of its Git LFS files isn't on the server.");
    EXPECT_EQ(read_file(fs::path{dest} / "f0.bin"), fixture.contents[0]);
}

TEST(LfsPullJob, GetsTheMissingFilesWithProgressAndThenHasNothingToGet) {
    LfsFixture fixture;
    const std::string dest = (fixture.target / "c").string();
    // GIT_LFS_SKIP_SMUDGE=1 makes git-lfs leave the pointers in the work tree, so both .bin files
    // start as stubs for the job to fill.
    run_program({"env", "GIT_LFS_SKIP_SMUDGE=1", "git", "clone", "-q",
                 (fixture.served / "project.git").string(), dest});
    fixture.server.put_object(fixture.contents[0]);
    auto partly = fixture.run(dest, jobs::LfsPullJob{});
    ASSERT_EQ(partly["kind"], "synced") << partly.dump();
    // Of the two stubs one is filled and one stays, and the job still counts as synced.
    EXPECT_EQ(partly["message"], "Got 1 file from Git LFS. 1 stub still is: the server didn't have them.");
    EXPECT_EQ(partly["commands"], Json::array({"git lfs pull"}));
    auto texts = fixture.progress();
    // Fatal, because the indexes below need four texts. The third, texts[2], isn't compared.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Getting Git LFS files…");
    EXPECT_EQ(texts[1], "Downloading Git LFS files: 0 of 2, 0 bytes of 19 KB…");
    // The count reaches 2 of 2 although one file never came, so a file the server lacks counts as
    // dealt with. The size can't show the difference: 20000 bytes alone is 19.53 KB, also 19.
    EXPECT_EQ(texts[3], "Downloading Git LFS files: 2 of 2, 19 KB of 19 KB…");

    fixture.server.put_object(fixture.contents[1]);
    // The second run has only f1.bin left to get, so its message counts one file and has no
    // sentence about stubs. A third run finds nothing to do.
    auto rest = fixture.run(dest, jobs::LfsPullJob{});
    EXPECT_EQ(rest["message"], "Got 1 file from Git LFS.");
    EXPECT_EQ(run_git(dest, {"status", "--porcelain"}), "");
    EXPECT_EQ(fixture.run(dest, jobs::LfsPullJob{})["message"],
              "Nothing to get: every Git LFS file is here already.");

    // A repository without LFS files is an error, unlike one whose LFS files are all here.
    TempRepo plain = TempRepo::with_commits(1);
    auto failed = fixture.run(plain.path_text(), jobs::LfsPullJob{});
    EXPECT_EQ(failed["kind"], "failed");
    EXPECT_EQ(failed["error"], "this repository has no Git LFS files checked out");
}

// A busy server that says when to come back is asked again after that wait, once, as git-lfs
// does, for the batch call and for a download alike; a wait longer than a minute is not taken.
TEST(LfsPullJob, WaitsAsABusyServerAsksAndTriesOnceMore) {
    // The first two cases wait a second and succeed on the second try. The third has the server
    // busy two times, so the one retry meets it again. The fourth asks for 3600 seconds, over the
    // limit of a minute, and fails without waiting.
    const struct {
        nlohmann::json busy;
        // Whether the files are expected to arrive. It decides both the kind of the final event
        // and the content of f0.bin.
        bool comes;
    } cases[] = {
        {{{"status", 429}, {"retry_after", "1"}, {"where", "batch"}}, true},
        {{{"status", 503}, {"retry_after", "1"}, {"where", "download"}}, true},
        {{{"status", 429}, {"retry_after", "0"}, {"where", "batch"}, {"times", 2}}, false},
        {{{"status", 429}, {"retry_after", "3600"}, {"where", "batch"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busy.dump());
        // A new server and repository for each case, so that no stored object or busy setting
        // carries over.
        LfsFixture fixture;
        const std::string dest = (fixture.target / "c").string();
        run_program({"env", "GIT_LFS_SKIP_SMUDGE=1", "git", "clone", "-q",
                     (fixture.served / "project.git").string(), dest});
        // Both objects are on the server, which leaves the busy answer as the one reason for a
        // pull to fail.
        for (const auto& content : fixture.contents) fixture.server.put_object(content);
        fixture.server.set_knobs({{"busy", c.busy}});
        auto pulled = fixture.run(dest, jobs::LfsPullJob{});
        EXPECT_EQ(pulled["kind"], c.comes ? "synced" : "failed") << pulled.dump();
        // Compared in both directions: after a failed pull f0.bin must not hold the real content.
        EXPECT_EQ(read_file(fs::path{dest} / "f0.bin") == fixture.contents[0], c.comes);
    }
}

TEST(PullJobLfs, GetsTheLfsFilesOfTheNewCheckout) {
    LfsFixture fixture;
    for (const auto& content : fixture.contents) fixture.server.put_object(content);
    const std::string dest = (fixture.target / "c").string();
    ASSERT_EQ(fixture.clone(dest)["kind"], "cloned");
    // A second author, who adds one LFS file to project.git after the clone. Without the LFS
    // filter in this repository, new.bin would be committed as plain content.
    TempRepo other = TempRepo::empty();
    other.git({"lfs", "install", "--local"});
    other.git({"pull", "-q", (fixture.served / "project.git").string(), "main"});
    other.write("new.bin", "a new one\n");
    other.commit_all("new");
    other.git({"push", "-q", "--no-verify", (fixture.served / "project.git").string(), "HEAD:main"});
    // The push above skipped the hook that uploads, so the object is put on the server by hand.
    fixture.server.put_object("a new one\n");

    auto pulled = fixture.run(dest, jobs::PullJob{"main"});
    ASSERT_EQ(pulled["kind"], "synced") << pulled.dump();
    // One file, not three: f0.bin and f1.bin came with the clone, and only new.bin is missing
    // after the fast-forward.
    EXPECT_EQ(pulled["message"],
              "Pulled 1 commit into main (fast-forward to origin/main). Got 1 file from Git LFS.");
    EXPECT_EQ(pulled["commands"], Json::array({"git pull --ff-only", "git lfs pull"}));
    EXPECT_EQ(read_file(fs::path{dest} / "new.bin"), "a new one\n");
    EXPECT_EQ(run_git(dest, {"status", "--porcelain"}), "");
}

TEST(PushJobLfs, UploadsNewObjectsFirstAndIsRefusedOverSomeoneElsesLock) {
    LfsServer server;
    TempRepo work = TempRepo::empty();
    TempRepo bare = TempRepo::bare();
    JobTestApp app;
    work.git({"lfs", "install", "--local"});
    work.git({"remote", "add", "origin", bare.path_text()});
    // There is no .lfsconfig here; the repository's own config names the server.
    work.git({"config", "lfs.url", server.url()});
    // With "lockable", git-lfs keeps the file read-only in the work tree while it isn't locked by
    // this user.
    work.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text lockable\n");
    const std::string content(30000, 'p');
    work.write("a.bin", content);
    work.commit_all("a");
    auto push = [&] {
        auto id = jobs::spawn_repo_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                      work.path_text(), std::nullopt, false},
                                       jobs::PushJob{"main", "origin", "main", std::nullopt, true});
        if (!id) throw std::runtime_error(id.error());
        return app.wait_for_final(*id);
    };
    auto pushed = push();
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    // The LFS upload is listed first: the objects should be on the server before a commit that
    // points to them is.
    EXPECT_EQ(pushed["commands"][0], "git lfs push origin main");
    EXPECT_TRUE(server.has_object(server.put_object(content)));

    // Someone else locks a.bin; a push that changes it is refused and the remote stays as it was.
    server.set_knobs({{"user", "robin"}});
    // The lock is taken while the server answers as robin. Clearing the knobs afterwards makes the
    // push come from another user, for whom the lock is someone else's.
    ASSERT_TRUE(lfs::lfs_locks_client(work.path_text(), "origin", lfs::TakeLock{"a.bin"}, {}));
    server.set_knobs({});
    // The remote's references before the refused push, to show afterwards that none has moved.
    const std::string before = run_git(work.path(), {"ls-remote", "origin"});
    // Undoes the read-only state of a lockable file, without which the write below could fail.
    fs::permissions(work.path() / "a.bin", fs::perms::owner_write, fs::perm_options::add);
    work.write("a.bin", "changed\n");
    work.commit_all("change a");
    auto refused = push();
    EXPECT_EQ(refused["kind"], "failed");
    EXPECT_EQ(
        refused["error"],
        "A file it changes is locked by someone else: a.bin (by robin). Ask them to unlock it, or force the "
        "unlock from Locks. Nothing was pushed.");
    EXPECT_EQ(run_git(work.path(), {"ls-remote", "origin"}), before);
}

}  // namespace
}  // namespace morvik::test
