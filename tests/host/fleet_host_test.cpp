// Two headless hosts in one test fleet: a published status reaches the other's grid once, and
// one machine takes command of the other and works on its repository found by origin.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/fleet_server.hpp"
#include "support/host_event_stream.hpp"
#include "support/running_host.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

Json call(const RunningHost& host, const std::string& command, const Json& record) {
    HostReply reply = host.invoke(command, record.dump());
    EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
    return Json::parse(reply.body);
}

std::string error_of(const RunningHost& host, const std::string& command, const Json& record) {
    HostReply reply = host.invoke(command, record.dump());
    EXPECT_EQ(reply.status, "400") << command << ": " << reply.body;
    return Json::parse(reply.body).get<std::string>();
}

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

void join(const RunningHost& host, const FleetServer& server, const std::string& name,
          const std::string& code) {
    call(host, "fleet_join",
         {{"joinString", server.join_string()},
          {"name", name},
          {"password", server.password()},
          {"code", code}});
    ASSERT_TRUE(eventually([&] { return call(host, "fleet_status", Json::object())["state"] == "online"; }));
}

// The events of one job on a host's event stream, in arrival order.
std::vector<Json> job_events(const std::vector<HostEvent>& events, const std::string& id) {
    std::vector<Json> found;
    for (const auto& event : events)
        if (event.name == "job-event" && event.payload["job_id"] == id)
            found.push_back(event.payload["event"]);
    return found;
}

bool is_final(const Json& event) {
    return event["kind"] != "progress" && event["kind"] != "question";
}

Json fleet_call(const RunningHost& host, const std::string& command, const Json& args) {
    return call(host, "fleet_call", {{"machine", "beta"}, {"command", command}, {"args", args}});
}

// The events of one job on a stream, once the last of them is the one `reached` looks for.
std::vector<Json> job_events_until(const HostEventStream& stream, const std::string& id,
                                   const std::function<bool(const Json&)>& reached) {
    return job_events(stream.wait_until([&](const auto& received) {
        auto of_job = job_events(received, id);
        return !of_job.empty() && reached(of_job.back());
    }),
                      id);
}

}  // namespace

// Two hosts serving and joined to one test server as alpha and beta, alpha seeing both.
class FleetHosts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(alpha.is_serving()) << alpha.log();
        ASSERT_TRUE(beta.is_serving()) << beta.log();
        join(alpha, server, "alpha", "100001");
        join(beta, server, "beta", "100002");
        ASSERT_TRUE(
            eventually([&] { return call(alpha, "fleet_status", Json::object())["machines"].size() == 2; }));
    }

    // Beta's library gets a profile "Work" and the repository; answers the library.
    Json add_to_beta(const TempRepo& repo) const {
        Json library = call(beta, "create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
        return call(beta, "add_repository",
                    {{"profileId", library["profiles"][0]["id"]},
                     {"projectId", nullptr},
                     {"path", repo.path().string()}});
    }

    FleetServer server;
    TempDir dir;
    RunningHost alpha{dir / "a", dir / "a.log"};
    RunningHost beta{dir / "b", dir / "b.log"};
};

TEST_F(FleetHosts, StatusesReachTheGridAndCommandWorksOnTheOtherMachine) {
    // Beta's repository, with an origin and a profile that has a commit identity.
    auto repo = TempRepo::with_commits(1);
    const std::string origin = "https://example.com/team/app.git";
    repo.git({"remote", "add", "origin", origin});
    Json library = add_to_beta(repo);
    const Json at = {{"path", repo.path().string()}};
    call(beta, "repo_status", at);
    ASSERT_TRUE(eventually([&] { return call(alpha, "fleet_grid", Json::object())["reports"].size() == 1; }));
    Json row = call(alpha, "fleet_grid", Json::object())["reports"][0];
    EXPECT_EQ(row["machine"], "beta");
    EXPECT_EQ(row["key"], "example.com/team/app");
    // Nothing changed: nothing is sent, so a changed status sent after it is the next relay.
    const auto relays = server.events().size();
    call(beta, "repo_status", at);
    repo.write("later.txt", "a change the status counts\n");
    call(beta, "repo_status", at);
    ASSERT_TRUE(eventually([&] { return server.events().size() > relays; }));
    EXPECT_EQ(server.events().size(), relays + 1);
    std::filesystem::remove(repo.path() / "later.txt");

    EXPECT_EQ(
        error_of(alpha, "fleet_call", {{"machine", "beta"}, {"command", "open_repository"}, {"args", {}}}),
        "take command first: remote work needs a Grend session");
    Json status = call(alpha, "fleet_take_command", {{"password", server.password()}, {"code", " 100003 "}});
    EXPECT_TRUE(status["grend_until"].is_number());

    EXPECT_EQ(fleet_call(alpha, "fleet_repositories", Json::object()),
              Json::parse(R"({"repositories":[{"name":")" + repo.path().filename().string() +
                          R"(","place":"Work","url":"https://example.com/team/app.git"}]})"));
    Json snapshot = fleet_call(alpha, "open_repository", {{"path", "git@example.com:team/app"}});
    EXPECT_EQ(snapshot["path"], "git@example.com:team/app");
    EXPECT_EQ(snapshot["head"], repo.git({"rev-parse", "HEAD"}).substr(0, 40));
    Json log =
        fleet_call(alpha, "commit_log", {{"path", origin}, {"skip", 0}, {"limit", 10}, {"filter", nullptr}});
    EXPECT_FALSE(log.dump().empty());

    write_file(repo.path() / "new.txt", "new\n");
    const Json expect = {{"head", snapshot["head"]}, {"branch", snapshot["current_branch"]}};
    fleet_call(alpha, "stage_paths", {{"path", origin}, {"paths", {"new.txt"}}, {"expect", expect}});
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "new.txt\n");

    // The commit takes beta's own identity for the repository, which its profile lacks so far.
    EXPECT_EQ(error_of(alpha, "fleet_call",
                       {{"machine", "beta"},
                        {"command", "create_commit"},
                        {"args", {{"path", origin}, {"summary", "second"}, {"authorName", "Someone Else"}}}}),
              "no commit identity on beta: set a name and email on the profile of " +
                  repo.path().filename().string() + " there");
    call(beta, "update_profile",
         {{"profileId", library["profiles"][0]["id"]},
          {"name", "Work"},
          {"color", "#a6e3a1"},
          {"useAgent", false},
          {"authorName", "Beta Person"},
          {"authorEmail", "beta@example.com"}});
    fleet_call(alpha, "create_commit", {{"path", origin}, {"summary", "second"}, {"description", ""}});
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae> %s"}), "Beta Person <beta@example.com> second\n");

    // After that commit, the caller's view is stale and the guard refuses.
    write_file(repo.path() / "other.txt", "x\n");
    const std::string refused =
        error_of(alpha, "fleet_call",
                 {{"machine", "beta"},
                  {"command", "stage_paths"},
                  {"args", {{"path", origin}, {"paths", {"other.txt"}}, {"expect", expect}}}});
    EXPECT_EQ(refused, "the repository on beta changed since you looked \u2014 now main at " +
                           repo.git({"rev-parse", "--short=7", "HEAD"}).substr(0, 7) +
                           ", 1 file changed \u2014 refresh, then try again. Nothing was done.");
    EXPECT_EQ(error_of(alpha, "fleet_call",
                       {{"machine", "beta"}, {"command", "conflict_file"}, {"args", {{"path", origin}}}}),
              "conflict_file isn't available remotely");

    // A fetch started from alpha runs on beta and reports every event to both, in order.
    auto upstream = TempRepo::bare();
    auto fetched = TempRepo::with_commits(1);
    fetched.git({"remote", "add", "origin", upstream.path().string()});
    fetched.git({"push", "-q", "origin", "HEAD:refs/heads/main"});
    call(beta, "add_repository",
         {{"profileId", library["profiles"][0]["id"]},
          {"projectId", nullptr},
          {"path", fetched.path().string()}});
    HostEventStream alpha_events{alpha};
    HostEventStream beta_events{beta};
    const std::string job = fleet_call(alpha, "start_fetch_job", {{"path", upstream.path().string()}});
    auto on_alpha = job_events_until(alpha_events, job, is_final);
    auto on_beta = job_events_until(beta_events, job, is_final);
    // The relayed copy writes its keys in ascending order; compared as unordered objects.
    EXPECT_EQ(nlohmann::json::parse(Json(on_alpha).dump()), nlohmann::json::parse(Json(on_beta).dump()));
    EXPECT_EQ(on_alpha.back()["kind"], "done") << Json(on_alpha).dump();
    EXPECT_EQ(error_of(alpha, "answer_job_question", {{"jobId", job}, {"answer", {{"kind", "cancel"}}}}),
              "no job waiting for an answer with id " + job);

    // A preview, changes and a job through the table; only some guards compare the count of
    // changed files (other.txt is the one changed file now).
    const std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    const Json stale_count = {{"head", head}, {"branch", "main"}, {"changed", 0}};
    struct Case {
        std::string command;
        Json args;
        std::string error;  // empty: the call succeeds
    };
    // A bad argument reads as it reads from beta's own window: one decoder serves both.
    const std::string bad_indices =
        error_of(beta, "stash_drop_many", {{"path", repo.path_text()}, {"indices", {1, -1}}});
    const std::string bad_plan =
        error_of(beta, "start_align_job",
                 {{"repoPath", repo.path_text()}, {"plan", {{"items", Json::array()}}}, {"useAgent", false}});
    EXPECT_EQ(bad_plan, "invalid args `plan` for command `start_align_job`: missing field `message`");
    const std::vector<Case> cases = {
        {"reset_preview", {{"path", origin}, {"id", head}}, ""},
        {"working_file_diff", {{"path", origin}, {"filePath", "other.txt"}}, ""},  // staged: false by default
        {"reset",
         {{"path", origin}, {"id", head}, {"mode", "hard"}, {"expect", stale_count}},
         "the repository on beta changed since you looked \u2014 now main at " + head.substr(0, 7) +
             ", 1 file changed \u2014 refresh, then try again. Nothing was done."},
        {"create_branch", {{"path", origin}, {"name", "topic"}, {"at", head}, {"expect", stale_count}}, ""},
        {"stash_drop_many", {{"path", origin}, {"indices", {1, -1}}}, bad_indices},
        {"start_check_job", {{"path", upstream.path().string()}, {"remote", "origin"}}, ""},
        {"start_align_job", {{"path", origin}, {"plan", {{"items", Json::array()}}}}, bad_plan},
        {"lfs_locks", {{"path", origin}}, "lfs_locks isn't available remotely"},
        {"start_lfs_lock_job", {{"path", origin}}, "start_lfs_lock_job isn't available remotely"},
    };
    for (const auto& [command, args, error] : cases) {
        const Json record = {{"machine", "beta"}, {"command", command}, {"args", args}};
        if (error.empty())
            EXPECT_EQ(alpha.invoke("fleet_call", record.dump()).status, "200") << command;
        else
            EXPECT_EQ(error_of(alpha, "fleet_call", record), error) << command;
    }
    EXPECT_EQ(repo.git({"branch", "--list", "topic"}), "  topic\n");
    EXPECT_TRUE(std::filesystem::exists(repo.path() / "other.txt"));

    EXPECT_EQ(
        error_of(alpha, "fleet_call", {{"machine", "gamma"}, {"command", "open_repository"}, {"args", at}}),
        "no machine named gamma in the fleet");
    // A second library repository with the same origin: the call names no single repository.
    auto twin = TempRepo::with_commits(1);
    twin.git({"remote", "add", "origin", "git@example.com:team/app"});
    call(beta, "add_repository",
         {{"profileId", library["profiles"][0]["id"]},
          {"projectId", nullptr},
          {"path", twin.path().string()}});
    EXPECT_EQ(error_of(alpha, "fleet_call",
                       {{"machine", "beta"}, {"command", "open_repository"}, {"args", {{"path", origin}}}}),
              "several repositories here have that origin");

    call(alpha, "fleet_drop_command", Json::object());
    EXPECT_EQ(error_of(alpha, "fleet_call",
                       {{"machine", "beta"}, {"command", "open_repository"}, {"args", {{"path", origin}}}}),
              "take command first: remote work needs a Grend session");
}

TEST_F(FleetHosts, AQuestionOfAJobOnTheOtherMachineIsAnsweredFromHere) {
    // Beta fetches over SSH from a host it has never seen, with its profile's key.
    SshdOptions options;
    options.host_key_types = {"ed25519"};
    SshdServer sshd{options};
    auto upstream = TempRepo::bare();
    TempRepo::with_commits(2).git({"push", "-q", upstream.path_text(), "main"});
    auto repo = TempRepo::empty();
    const std::string origin = sshd.url(upstream.path());
    repo.git({"remote", "add", "origin", origin});
    Json library = call(beta, "create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
    call(beta, "update_profile",
         {{"profileId", library["profiles"][0]["id"]},
          {"name", "Work"},
          {"color", "#a6e3a1"},
          {"sshKeyPath", sshd.client_key().string()},
          {"useAgent", false}});
    call(beta, "add_repository",
         {{"profileId", library["profiles"][0]["id"]}, {"projectId", nullptr}, {"path", repo.path_text()}});
    call(alpha, "fleet_take_command", {{"password", server.password()}, {"code", "100003"}});

    HostEventStream alpha_events{alpha};
    HostEventStream beta_events{beta};
    const std::string job = fleet_call(alpha, "start_fetch_job", {{"path", origin}});
    const auto asked =
        job_events_until(alpha_events, job, [](const Json& e) { return e["kind"] == "question"; });
    EXPECT_EQ(asked.back()["question"]["situation"], "new_host") << Json(asked).dump();
    EXPECT_EQ(asked.back()["question"]["fingerprint"], sshd.host_key("ed25519").sha256);

    // An answer beta cannot read comes back with beta's words; the job still waits.
    EXPECT_EQ(error_of(alpha, "answer_job_question", {{"jobId", job}, {"answer", {{"kind", "trust_host"}}}}),
              "missing field `trust`");
    EXPECT_EQ(call(alpha, "answer_job_question",
                   {{"jobId", job}, {"answer", {{"kind", "trust_host"}, {"trust", true}}}}),
              Json(nullptr));

    // Both see the same events in the same order, but for beta's key path, which stays on beta.
    auto on_alpha = job_events_until(alpha_events, job, is_final);
    auto on_beta = job_events_until(beta_events, job, is_final);
    const std::string key = sshd.client_key().string();
    std::string beta_text = Json(on_beta).dump();
    ASSERT_NE(beta_text.find(key), std::string::npos) << beta_text;
    for (auto at = beta_text.find(key); at != std::string::npos; at = beta_text.find(key, at))
        beta_text.replace(at, key.size(), "[redacted]");
    EXPECT_EQ(nlohmann::json::parse(Json(on_alpha).dump()), nlohmann::json::parse(beta_text));
    EXPECT_EQ(std::count_if(on_alpha.begin(), on_alpha.end(), is_final), 1);
    ASSERT_EQ(on_alpha.back()["kind"], "done") << Json(on_alpha).dump() << sshd.log();
    EXPECT_EQ(on_alpha.back()["summary"]["new_refs"], Json::array({"origin/main"}));
    EXPECT_EQ(repo.git({"rev-parse", "origin/main"}), upstream.git({"rev-parse", "main"}));
    EXPECT_EQ(error_of(alpha, "answer_job_question",
                       {{"jobId", job}, {"answer", {{"kind", "trust_host"}, {"trust", true}}}}),
              "no job waiting for an answer with id " + job);
}

TEST_F(FleetHosts, ACallTheServerSendsAgainDoesNotRunAgain) {
    auto repo = TempRepo::with_commits(1);
    const std::string origin = "https://example.com/team/app.git";
    repo.git({"remote", "add", "origin", origin});
    add_to_beta(repo);
    call(alpha, "fleet_take_command", {{"password", server.password()}, {"code", "100003"}});
    const std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    fleet_call(alpha, "create_branch", {{"path", origin}, {"name", "topic"}, {"at", head}});
    EXPECT_EQ(repo.git({"branch", "--list", "topic"}), "  topic\n");

    // The server keeps the sealed call it relayed and sends it to beta once more.
    Json captured;
    for (const auto& line : server.events()) {
        Json event = Json::parse(line);
        if (event.contains("relay") && event["relay"]["to"] == "beta") captured = event["relay"];
    }
    ASSERT_FALSE(captured.is_null());
    repo.git({"branch", "-D", "topic"});
    // Beta answers the replay under its relay id; a call served again would be answered only
    // once it had run.
    auto answers_to_it = [&] {
        std::size_t n = 0;
        for (const auto& line : server.events()) {
            Json event = Json::parse(line);
            n += event.contains("relay") && event["relay"]["from"] == "beta" &&
                 event["relay"]["id"] == captured["id"];
        }
        return n;
    };
    ASSERT_EQ(answers_to_it(), 1u);
    server.send_text("beta", captured.dump());
    ASSERT_TRUE(eventually([&] { return answers_to_it() == 2; }));
    EXPECT_EQ(repo.git({"branch", "--list", "topic"}), "");
}

}  // namespace morvik::test
