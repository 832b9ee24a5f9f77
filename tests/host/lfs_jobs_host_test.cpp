// The Git LFS jobs through the headless host, as the window drives them: a clone that gets its LFS
// files from the test LFS server, a lock, the list and an unlock, and the LFS pull job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/git_daemon.hpp"
#include "support/host_event_stream.hpp"
#include "support/lfs_server.hpp"
#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Sets up everything an LFS job needs and runs single jobs to their end. The constructor fills a
// bare repository and the LFS server, then starts the git daemon, the host and the event stream in
// that order, since the stream needs the running host. They are held by pointers because they can
// only start once the folders are filled, and they are destroyed in reverse, the stream first. run
// starts a job, waits for its final event and returns it, so a test can chain jobs that build on
// each other.
struct LfsHostJobs {
    LfsServer server;
    TempDir dir;
    TempDir served;
    std::unique_ptr<GitDaemon> daemon;
    std::unique_ptr<RunningHost> host;
    std::unique_ptr<HostEventStream> stream;
    const std::string content = std::string(50000, 'z');

    LfsHostJobs() {
        TempRepo work = TempRepo::empty();
        work.git({"lfs", "install", "--local"});
        // Git LFS keeps lockable files read-only in the work folder until they are locked.
        work.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text lockable\n");
        work.write(".lfsconfig", "[lfs]\n\turl = " + server.url() + "\n");
        work.write("big.bin", content);
        work.commit_all("big");
        // The server gets the object here and not from the push.
        server.put_object(content);
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", "project.git"});
        // --no-verify skips the pre-push hook, through which Git LFS would upload its objects.
        // HEAD:main names the target, whatever the local branch is called.
        work.git({"push", "-q", "--no-verify", (served / "project.git").string(), "HEAD:main"});
        daemon = std::make_unique<GitDaemon>(served.path());
        fs::create_directories(dir / "data");
        host = std::make_unique<RunningHost>(dir / "data", dir / "host.log");
        stream = std::make_unique<HostEventStream>(*host);
    }

    // Starts the job and answers its final event.
    Json run(const std::string& command, Json record) const {
        // Each job gets the same two settings, no key and no agent, as the git daemon asks for no
        // login.
        record["sshKeyPath"] = nullptr;
        record["useAgent"] = false;
        auto reply = host->invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        const std::string id = Json::parse(reply.body).get<std::string>();
        // One lambda is both the condition of the wait and the way to pick the event from the list
        // the wait returns, so the two cannot disagree on what is final. The name is tested first,
        // so that job_id is read only from job events.
        auto final_of = [&](const std::vector<HostEvent>& received) -> std::optional<Json> {
            for (const auto& event : received)
                if (event.name == "job-event" && event.payload["job_id"] == id &&
                    event.payload["event"]["kind"] != "progress" &&
                    event.payload["event"]["kind"] != "question")
                    return event.payload["event"];
            return std::nullopt;
        };
        return *final_of(
            stream->wait_until([&](const auto& received) { return final_of(received).has_value(); }));
    }
};

TEST(LfsJobsThroughTheHost, CloneLockListUnlockAndPull) {
    LfsHostJobs jobs;
    ASSERT_TRUE(jobs.host->is_serving()) << jobs.host->log();
    // The folder clones does not exist yet, so the job has to create it as well.
    const std::string dest = (jobs.dir / "clones" / "project").string();
    auto cloned = jobs.run("start_clone_job",
                           {{"url", jobs.daemon->url("project.git")}, {"dest", dest}, {"submodules", false}});
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["message"], "Cloned into " + dest + ", main checked out, Git LFS files fetched.");
    // The full content, not an LFS pointer, shows that the clone also fetched from the LFS server.
    EXPECT_EQ(read_file(fs::path{dest} / "big.bin"), jobs.content);

    auto locked = jobs.run("start_lfs_lock_job",
                           {{"repoPath", dest}, {"action", {{"kind", "lock"}, {"path", "big.bin"}}}});
    ASSERT_EQ(locked["kind"], "synced") << locked.dump();
    EXPECT_EQ(locked["message"], "Locked big.bin.");
    // The jobs depend on each other: the list counts the lock just taken, and the unlock needs
    // that lock to be there.
    auto listed = jobs.run("start_lfs_lock_job", {{"repoPath", dest}, {"action", {{"kind", "list"}}}});
    EXPECT_EQ(listed["message"], "1 file is locked, 1 by you.");
    auto unlocked = jobs.run(
        "start_lfs_lock_job",
        {{"repoPath", dest}, {"action", {{"kind", "unlock"}, {"path", "big.bin"}, {"force", false}}}});
    EXPECT_EQ(unlocked["message"], "Unlocked big.bin.");
    EXPECT_EQ(unlocked["commands"], Json::array({"git lfs unlock big.bin"}));

    // The clone already brought big.bin, so there is nothing left to download.
    auto pulled = jobs.run("start_lfs_pull_job", {{"repoPath", dest}});
    EXPECT_EQ(pulled["message"], "Nothing to get: every Git LFS file is here already.");
}

}  // namespace
}  // namespace morvik::test
