// A repository whose files would make libgit2 wait for ever, through the headless host: its calls
// are refused at once, and good repositories open, read and fetch normally meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "support/git_daemon.hpp"
#include "support/host_event_stream.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The final event of the job, waiting for it on the stream.
Json final_event(const HostEventStream& stream, const std::string& id) {
    auto is_final = [&](const HostEvent& event) {
        return event.name == "job-event" && event.payload["job_id"] == id &&
               event.payload["event"]["kind"] != "progress" && event.payload["event"]["kind"] != "question";
    };
    auto events = stream.wait_until(
        [&](const auto& received) { return std::any_of(received.begin(), received.end(), is_final); });
    return std::find_if(events.begin(), events.end(), is_final)->payload["event"];
}

std::string start_fetch(const RunningHost& host, const std::string& path) {
    auto started = host.invoke("start_fetch_job",
                               Json{{"repoPath", path}, {"sshKeyPath", nullptr}, {"useAgent", false}}.dump());
    EXPECT_EQ(started.status, "200") << started.body;
    return started.status == "200" ? Json::parse(started.body).get<std::string>() : "";
}

// `count` calls of repo_status on the path at once, each counted in `answered` when it returns
// (the status reads the FIFO .gitignore and waits on it).
std::vector<std::future<HostReply>> read_many(const RunningHost& host, const std::string& path, int count,
                                              std::atomic<int>& answered) {
    std::vector<std::future<HostReply>> calls;
    for (int i = 0; i < count; ++i)
        calls.push_back(std::async(std::launch::async, [&host, path, &answered] {
            auto reply = host.invoke("repo_status", Json{{"path", path}}.dump());
            ++answered;
            return reply;
        }));
    return calls;
}

// The good repository's reads, each answered with a value.
void expect_reads_answered(const RunningHost& host, const TempRepo& good) {
    for (const char* command : {"open_repository", "working_changes", "repo_status"}) {
        SCOPED_TRACE(command);
        auto read = host.invoke(command, Json{{"path", good.path_text()}}.dump());
        EXPECT_EQ(read.status, "200") << read.body;
    }
}

TEST(HostileRepositoryThroughTheHost, AFifoConfigIsRefusedWhileGoodRepositoriesWorkOn) {
    TempDir dir;
    auto upstream = TempRepo::bare();
    TempRepo::with_commits(2).git({"push", "-q", upstream.path_text(), "main"});
    GitDaemon daemon{upstream.path().parent_path()};
    const std::string remote = daemon.url(upstream.path().filename().string());
    auto good = TempRepo::with_commits(1);
    good.git({"remote", "add", "origin", remote});
    auto hostile = TempRepo::with_commits(1);
    hostile.git({"remote", "add", "origin", remote});
    const fs::path config = hostile.path() / ".git" / "config";
    fs::remove(config);
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    // More calls on it than the runtime has threads, all at once.
    const Json at_hostile = {{"path", hostile.path_text()}};
    std::vector<std::future<HostReply>> hostile_calls;
    for (int i = 0; i < 40; ++i)
        hostile_calls.push_back(std::async(std::launch::async, [&, i] {
            return host.invoke(i % 2 ? "open_repository" : "repo_status", at_hostile.dump());
        }));
    const Json at_good = {{"path", good.path_text()}};
    for (const char* command : {"open_repository", "repo_status", "working_changes"}) {
        SCOPED_TRACE(command);
        auto read = host.invoke(command, at_good.dump());
        EXPECT_EQ(read.status, "200") << read.body;
    }
    const std::string good_job = start_fetch(host, good.path_text());
    EXPECT_EQ(final_event(stream, good_job)["kind"], "done");
    EXPECT_EQ(good.git({"rev-parse", "origin/main"}), upstream.git({"rev-parse", "main"}));

    const std::string refusal =
        "could not open " + hostile.path_text() + ": " + config.string() + " is not a regular file";
    for (auto& call : hostile_calls) {
        auto answer = call.get();
        EXPECT_EQ(answer.status, "400");
        EXPECT_EQ(answer.body, Json(refusal).dump());
    }

    // A job on it ends with the refusal and lets the repository go.
    const std::string job = start_fetch(host, hostile.path_text());
    const Json failed = final_event(stream, job);
    EXPECT_EQ(failed["kind"], "failed") << failed.dump();
    EXPECT_NE(failed.dump().find("is not a regular file"), std::string::npos) << failed.dump();
    const std::string again = start_fetch(host, hostile.path_text());
    EXPECT_EQ(final_event(stream, again)["kind"], "failed");
}

// An ignore file that is a FIFO is read only once the repository is open: the reads that wait on it
// hold a few threads of their own repository's bound, never all of them.
TEST(HostileRepositoryThroughTheHost, ReadsWaitingOnOneRepositoryLeaveThreadsForTheOthers) {
    TempDir dir;
    auto good = TempRepo::with_commits(1);
    auto hostile = TempRepo::with_fifo_ignore_files();
    const fs::path ignore = hostile.path() / ".gitignore";
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log", {"--open-wait-ms", "600000"}};
    ASSERT_TRUE(host.is_serving()) << host.log();

    std::atomic<int> answered = 0;
    // Their opens wait until a writer comes, however long the good reads take.
    auto waiting = read_many(host, hostile.path_text(), 40, answered);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the calls are in
    expect_reads_answered(host, good);
    // Each writer that comes and goes lets one waiting reader see the end of the FIFO.
    while (answered < 40) {
        if (int fd = ::open(ignore.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto& call : waiting) EXPECT_NE(call.get().status, "") << "every call got an answer";
}

// Nine repositories whose ignore files are FIFOs, five reads each, take more threads than the pool has
// if nothing bounds them: a good repository is still read while they wait, and every one of them
// is answered in the end, none waits for ever.
TEST(HostileRepositoryThroughTheHost, ManyWaitingRepositoriesLeaveThePoolToTheOthers) {
    TempDir dir;
    auto good = TempRepo::with_commits(1);
    std::vector<TempRepo> hostile;
    // Each status waits a second on each of their three FIFOs.
    for (int i = 0; i < 9; ++i) hostile.push_back(TempRepo::with_fifo_ignore_files(3));
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();

    std::atomic<int> answered = 0;
    std::vector<std::future<HostReply>> waiting;
    for (const auto& repo : hostile)
        for (auto& call : read_many(host, repo.path_text(), 5, answered)) waiting.push_back(std::move(call));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the calls are in
    expect_reads_answered(host, good);
    EXPECT_LT(answered.load(), 45) << "the good repository was read while the others still waited";
    for (auto& call : waiting) EXPECT_NE(call.get().status, "") << "every call got an answer";
}

// A fetch job whose repository has a FIFO for a branch: the job's reads are bounded too, so it
// ends and lets the repository go instead of holding its claim for ever.
TEST(HostileRepositoryThroughTheHost, AJobOnAWaitingRepositoryEndsAndReleasesIt) {
    TempDir dir;
    auto upstream = TempRepo::bare();
    TempRepo::with_commits(1).git({"push", "-q", upstream.path_text(), "main"});
    GitDaemon daemon{upstream.path().parent_path()};
    auto hostile = TempRepo::with_commits(1);
    // Added before the branch becomes a FIFO: git itself would wait on it.
    hostile.git({"remote", "add", "origin", daemon.url(upstream.path().filename().string())});
    const fs::path branch = hostile.path() / ".git" / "refs" / "heads" / "main";
    fs::remove(branch);
    ASSERT_EQ(::mkfifo(branch.c_str(), 0600), 0);
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    const std::string job = start_fetch(host, hostile.path_text());
    const Json ended = final_event(stream, job);
    EXPECT_TRUE(ended["kind"] == "failed" || ended["kind"] == "done") << ended.dump();
    const std::string again = start_fetch(host, hostile.path_text());
    EXPECT_NE(again, "") << "the claim was released";
    final_event(stream, again);
}

}  // namespace
}  // namespace morvik::test
