// The job commands through the headless host: a fetch job's id at once, its events in order on
// the event stream ending with one final event, answers before and after its end, and the busy
// repository while a question waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/git_daemon.hpp"
#include "support/host_event_stream.hpp"
#include "support/running_host.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// Runs fetch jobs in a real host process and checks the events each one sends. start_fetch takes
// the job id from the reply, and job_events uses that id to pick the job's own events out of the
// shared stream. wait_for_question stops while the job is held by a question, answer lets it go
// on, and wait_for_final stops at its end. Here an event of a kind other than progress or question
// is final, so done and failed both count. Both tests open the stream before they start a job, so
// its first events can be seen too.
bool is_final(const Json& event) {
    return event["kind"] != "progress" && event["kind"] != "question";
}

// The events of one job, in arrival order, without their envelope.
std::vector<Json> job_events(const std::vector<HostEvent>& events, const std::string& id) {
    std::vector<Json> found;
    // The name is tested first, so job_id is looked up only in job events. The event is const
    // here, and for nlohmann's const operator[] a missing key is undefined behaviour.
    for (const auto& event : events)
        if (event.name == "job-event" && event.payload["job_id"] == id)
            found.push_back(event.payload["event"]);
    return found;
}

// The condition looks at the whole list received so far and tests for empty before it calls
// back(). The result holds the job's events from its first one, so callers can check the order as
// well as the end.
std::vector<Json> wait_for_final(const HostEventStream& stream, const std::string& id) {
    auto events = stream.wait_until([&](const auto& received) {
        auto of_job = job_events(received, id);
        return !of_job.empty() && is_final(of_job.back());
    });
    return job_events(events, id);
}

// Only a question that is the job's newest event counts, so one that was answered and followed by
// another event does not match.
Json wait_for_question(const HostEventStream& stream, const std::string& id) {
    auto events = stream.wait_until([&](const auto& received) {
        auto of_job = job_events(received, id);
        return !of_job.empty() && of_job.back()["kind"] == "question";
    });
    return job_events(events, id).back()["question"];
}

std::string start_fetch(const RunningHost& host, const Json& record) {
    auto started = host.invoke("start_fetch_job", record.dump());
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns one.
    EXPECT_EQ(started.status, "200") << started.body;
    auto id = Json::parse(started.body).get<std::string>();
    EXPECT_EQ(id.size(), 36u);
    return id;
}

HostReply answer(const RunningHost& host, const std::string& id, const Json& given) {
    // Commands take the key jobId, while the events carry the same id as job_id.
    return host.invoke("answer_job_question", Json{{"jobId", id}, {"answer", given}}.dump());
}

// An error comes back as a JSON string, so the expected text needs the same quotes and escapes.
std::string error_json(const std::string& text) {
    return Json(text).dump();
}

TEST(JobCommandsThroughTheHost, AFetchJobReportsInOrderAndEndsOnce) {
    TempDir dir;
    auto upstream = TempRepo::bare();
    TempRepo::with_commits(2).git({"push", "-q", upstream.path_text(), "main"});
    GitDaemon daemon{upstream.path().parent_path()};
    auto local = TempRepo::empty();
    local.git({"remote", "add", "origin", daemon.url(upstream.path().filename().string())});
    std::filesystem::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    std::string id =
        start_fetch(host, {{"repoPath", local.path_text()}, {"sshKeyPath", nullptr}, {"useAgent", false}});
    auto events = wait_for_final(stream, id);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().dump(), R"({"kind":"progress","message":"Connecting…"})");
    // The wait ended with a final event in last place, so a count of 1 also means that none came
    // before it.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), is_final), 1);
    const Json& done = events.back();
    ASSERT_EQ(done["kind"], "done") << done.dump();
    // ordered_json keeps the order of keys, so this compares their order too. The two commits
    // pushed upstream give new_commits 2, and origin/main is new because the local repository had
    // never fetched.
    EXPECT_EQ(done["summary"].dump(),
              R"({"new_commits":2,"updated_refs":[],"new_refs":["origin/main"],"deleted_refs":[]})");
    EXPECT_EQ(done["snapshot"]["remote_branches"], Json::array({"origin/main"}));
    EXPECT_EQ(done["commands"], Json::array({"git fetch origin"}));
    EXPECT_EQ(local.git({"rev-parse", "origin/main"}), upstream.git({"rev-parse", "main"}));

    auto late = answer(host, id, {{"kind", "cancel"}});
    EXPECT_EQ(late.status, "400");
    EXPECT_EQ(late.body, error_json("no job waiting for an answer with id " + id));
    // The job has ended here as well, yet the missing field is reported: the answer is read before
    // the job is looked up.
    auto unread = answer(host, id, {{"kind", "trust_host"}});
    EXPECT_EQ(unread.body, error_json("missing field `trust`"));
}

TEST(JobCommandsThroughTheHost, ARepositoryStaysBusyWhileItsJobWaitsForAnAnswer) {
    TempDir dir;
    SshdOptions options;
    options.host_key_types = {"ed25519"};
    SshdServer sshd{options};
    auto upstream = TempRepo::bare();
    TempRepo::with_commits(1).git({"push", "-q", upstream.path_text(), "main"});
    auto local = TempRepo::empty();
    local.git({"remote", "add", "origin", sshd.url(upstream.path())});
    std::filesystem::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};
    const Json record = {
        {"repoPath", local.path_text()}, {"sshKeyPath", sshd.client_key().string()}, {"useAgent", false}};

    std::string id = start_fetch(host, record);
    EXPECT_EQ(wait_for_question(stream, id)["situation"], "new_host");
    // The first job is held by its question, so the repository is certainly still busy when the
    // second start arrives.
    auto second = host.invoke("start_fetch_job", record.dump());
    EXPECT_EQ(second.status, "400");
    EXPECT_EQ(second.body, error_json("a job is already running for " + local.path_text()));

    // The answer itself succeeds with null even when it says no. The refusal shows up as the job's
    // failed event.
    auto no = answer(host, id, {{"kind", "trust_host"}, {"trust", false}});
    EXPECT_EQ(no.status, "200") << no.body;
    EXPECT_EQ(no.body, "null");
    EXPECT_EQ(wait_for_final(stream, id).back().dump(),
              R"({"kind":"failed","error":"fetch failed: host not trusted"})");

    // Free again once the final event is out; the host is still not trusted.
    std::string again = start_fetch(host, record);
    EXPECT_EQ(wait_for_question(stream, again)["situation"], "new_host");
    EXPECT_EQ(answer(host, again, {{"kind", "trust_host"}, {"trust", true}}).body, "null");
    EXPECT_EQ(wait_for_final(stream, again).back()["kind"], "done");
}

}  // namespace
}  // namespace morvik::test
