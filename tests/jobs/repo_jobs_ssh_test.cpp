// Clone and push over a real sshd: the host trusted once during the clone, the clone's key file
// reused by the push; a push the server refuses after the user trusted its host keeps the trust.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "jobs/clone_job.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;

// The tests run their jobs through this one app, so a later job reads the same known_hosts file
// that an earlier answer was written to.
struct SshRepoFixture {
    SshdServer sshd{[] {
        SshdOptions options;
        // With a single key type the server can offer no other host key, so the tests know which
        // key to look for in known_hosts.
        options.host_key_types = {"ed25519"};
        return options;
    }()};
    TempRepo upstream = TempRepo::bare();
    TempDir target;
    JobTestApp app;

    // The two commits go to the bare repository by its local path, not over SSH, so set-up leaves
    // the host unknown and the first job still has to ask about it.
    SshRepoFixture() {
        TempRepo pusher = TempRepo::with_commits(2);
        pusher.git({"push", "-q", upstream.path_text(), "main"});
    }
    jobs::JobStart start(const std::string& claim) {
        return jobs::JobStart{&app,  app.state().jobs,           app.state().known_hosts_path,
                              claim, sshd.client_key().string(), false};
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // goes on to wait for the final event.
    void trust_host(const std::string& id) {
        Json event = app.wait_for_event(id, 1);
        ASSERT_EQ(event["kind"], "question") << event.dump();
        ASSERT_EQ(event["question"]["kind"], "trust_host");
        // The empty first field means that the answer names no question; the submodule test below
        // fills it in to aim at a particular one.
        auto given = app.state().jobs->answer_job(id, {std::nullopt, jobs::TrustHostAnswer{true}});
        ASSERT_TRUE(given.has_value()) << given.error();
    }
};

TEST(RepoJobsOverSsh, ClonesThenPushesWithTheTrustedHost) {
    SshRepoFixture fixture;
    const std::string dest = (fixture.target / "clone").string();
    auto id = jobs::spawn_clone_job(
        fixture.start(dest), jobs::CloneRequest{fixture.sshd.url(fixture.upstream.path()), dest, false});
    ASSERT_TRUE(id.has_value()) << id.error();
    fixture.trust_host(*id);
    Json cloned = fixture.app.wait_for_final(*id);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["message"], "Cloned into " + dest + ", main checked out.");
    EXPECT_TRUE(cloned["commands"][0].get<std::string>().starts_with("GIT_SSH_COMMAND="));
    // The number of progress events is not fixed, so the whole list is searched and one match is
    // enough.
    bool received = false;
    for (const Json& event : fixture.app.events_of(*id))
        if (event["kind"] == "progress" &&
            event["message"].get<std::string>().starts_with("Receiving objects: "))
            received = true;
    EXPECT_TRUE(received);

    // The clone was level with upstream, so this one commit is what the push below reports as "1
    // commit".
    write_file(std::filesystem::path{dest} / "new.txt", "new");
    run_git(dest, {"add", "new.txt"});
    run_git(dest, {"commit", "-q", "-m", "new"});
    auto push = jobs::spawn_repo_job(fixture.start(dest),
                                     jobs::PushJob{"main", "origin", "main", std::nullopt, false});
    ASSERT_TRUE(push.has_value()) << push.error();
    Json pushed = fixture.app.wait_for_final(*push);
    ASSERT_EQ(pushed["kind"], "synced") << pushed.dump();
    EXPECT_EQ(pushed["message"], "Pushed 1 commit to origin/main.");
    // Comparing both tips shows that the commit itself arrived, which the message alone would not
    // prove.
    EXPECT_EQ(fixture.upstream.git({"rev-parse", "main"}), run_git(dest, {"rev-parse", "main"}));
    EXPECT_EQ(fixture.app.events_of(*push).size(), 2u);  // no question: the host is trusted
}

TEST(RepoJobsOverSsh, ARefusedPushKeepsTheHostKeyTrustedDuringIt) {
    SshRepoFixture fixture;
    // Local main gets a commit that upstream lacks, while upstream's main has one that local
    // lacks. The push is therefore not a fast-forward, and the server refuses it after the
    // connection is made.
    TempRepo local = TempRepo::with_commits(1);
    local.write("other.txt", "other");
    local.commit_all("diverged");
    local.git({"remote", "add", "origin", fixture.sshd.url(fixture.upstream.path())});
    auto id = jobs::spawn_repo_job(fixture.start(local.path_text()),
                                   jobs::PushJob{"main", "origin", "main", std::nullopt, false});
    ASSERT_TRUE(id.has_value()) << id.error();
    fixture.trust_host(*id);
    Json refused = fixture.app.wait_for_final(*id);
    // Comparing the whole dump fixes the order of the keys and rules out extra fields, such as a
    // snapshot in a failed event.
    EXPECT_EQ(
        refused.dump(),
        R"({"kind":"failed","error":"origin refused: origin/main has commits main doesn't — pull first. )"
        R"(Nothing was pushed."})");
    // The answer was given before the refusal, and the failed job must not take the stored key
    // back.
    EXPECT_NE(read_file(fixture.app.state().known_hosts_path).find(fixture.sshd.host_key("ed25519").key),
              std::string::npos);
}

// A clone whose submodule lives on a second SSH server asks about each host in turn; an answer
// sent twice to the first question is refused, never kept to answer the second host's question.
TEST(RepoJobsOverSsh, ASecondAnswerToOneQuestionIsRefusedNotKeptForTheNext) {
    SshRepoFixture fixture;
    SshdServer second{[] {
        SshdOptions options;
        options.host_key_types = {"ed25519"};
        return options;
    }()};
    // The job has one client key file for both servers, so the second must accept that key too;
    // then only its host key is left to ask about.
    second.authorize(fixture.sshd.client_public_key());
    TempRepo library = TempRepo::bare();
    TempRepo library_commits = TempRepo::with_commits(1);
    library_commits.git({"push", "-q", library.path_text(), "main"});
    TempRepo super = TempRepo::with_commits(1);
    // Git refuses local-path submodules by default, so the file protocol is allowed for this one
    // command.
    super.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.path_text(), "lib"});
    // The submodule was added from a local path. Rewriting its URL before the commit sends the
    // recursive clone to the second server; with the local path left in place, no second host
    // would come up.
    super.git({"config", "-f", ".gitmodules", "submodule.lib.url", second.url(library.path())});
    super.commit_all("Add lib");
    // Upstream already holds the fixture's own main, which is not an ancestor of this one, so the
    // push has to be forced.
    super.git({"push", "-q", fixture.upstream.path_text(), "main:main", "--force"});

    const std::string dest = (fixture.target / "super").string();
    auto id = jobs::spawn_clone_job(
        fixture.start(dest), jobs::CloneRequest{fixture.sshd.url(fixture.upstream.path()), dest, true});
    ASSERT_TRUE(id.has_value()) << id.error();
    Json first = fixture.app.wait_for_event(*id, 1);
    ASSERT_EQ(first["kind"], "question") << first.dump();
    const std::string question_id = first["question_id"];
    EXPECT_EQ(question_id.size(), 36u);
    jobs::JobAnswer trust{question_id, jobs::TrustHostAnswer{true}};
    ASSERT_TRUE(fixture.app.state().jobs->answer_job(*id, trust).has_value());
    // The same answer, with the same question id, is sent again at once, before the test has seen
    // the second question.
    auto again = fixture.app.state().jobs->answer_job(*id, trust);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "that question was already answered");

    // The second host is asked about, with a question of its own.
    Json asked;
    // The search goes on just after the first question and passes over progress events. A final
    // event fails the assertion, so the loop cannot run on past the end of the job.
    for (std::size_t index = 2; asked.is_null(); ++index) {
        Json event = fixture.app.wait_for_event(*id, index);
        ASSERT_TRUE(event["kind"] == "progress" || event["kind"] == "question") << event.dump();
        if (event["kind"] == "question") asked = event;
    }
    EXPECT_EQ(asked["question"]["host"], fmt::format("[127.0.0.1]:{}", second.port()));
    EXPECT_NE(asked["question_id"], question_id);
    const std::string second_id = asked["question_id"];
    // Cancelling concerns the second host alone: the job still ends as "cloned", with the
    // superproject in place.
    ASSERT_TRUE(fixture.app.state().jobs->answer_job(*id, {second_id, jobs::CancelAnswer{}}).has_value());
    Json cloned = fixture.app.wait_for_final(*id);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    // The first key is stored and the second is not. Had the repeated trust been kept for the
    // second question, the second key would be here as well.
    const std::string known = read_file(fixture.app.state().known_hosts_path);
    EXPECT_NE(known.find(fixture.sshd.host_key("ed25519").key), std::string::npos);
    EXPECT_EQ(known.find(second.host_key("ed25519").key), std::string::npos) << known;
}

}  // namespace
}  // namespace morvik::test
