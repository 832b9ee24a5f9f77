// The align job through the headless host, as the align dialog starts it: the plan read from the
// window's record, the job's progress, and "synced" with the repository's snapshot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "submodules/align_fixture.hpp"
#include "support/host_event_stream.hpp"
#include "support/running_host.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// Aligns a submodule nested inside another one and checks that the result reached the remotes, not
// just the working copy. The fixture provides the repositories and a new library commit; the host
// first refuses an incomplete plan, then starts a job for the full one and replies with its id.
// That id picks the job's events out of the stream, and the final event is compared with what git
// reports locally and on the remotes.
TEST(AlignJobThroughTheHost, ANestedMoveIsCommittedAndPushed) {
    submodules::test::AlignFixture fx;
    const std::string moved = fx.lib_commit_on_server();
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    // The moved commit is given by its first 12 digits, so the job has to resolve a shortened
    // hash. The item for app has neither commit nor tag: it is committed because the library
    // inside it moves.
    const Json plan = {{"new_branch", nullptr},
                       {"tag", "v2"},
                       {"push_tag", true},
                       {"items", Json::array({{{"path", "app"}, {"commit", nullptr}, {"tag", nullptr}},
                                              {{"path", "app/lib"}, {"commit", moved.substr(0, 12)}}})},
                       {"message", "Align submodules for v2\n\n  app/lib: unchanged → new"},
                       {"push", true},
                       {"author_name", "Ann"},
                       {"author_email", "ann@example.com"}};
    // The error names the missing field, and an error reply carries no job id to follow.
    auto refused = host.invoke(
        "start_align_job",
        Json{{"repoPath", fx.work.string()}, {"plan", {{"items", Json::array()}}}, {"useAgent", false}}
            .dump());
    EXPECT_NE(refused.body.find("invalid args `plan` for command `start_align_job`: missing field `message`"),
              std::string::npos)
        << refused.body;

    auto reply = host.invoke(
        "start_align_job",
        Json{{"repoPath", fx.work.string()}, {"plan", plan}, {"sshKeyPath", nullptr}, {"useAgent", false}}
            .dump());
    ASSERT_EQ(reply.status, "200") << reply.body;
    const std::string id = Json::parse(reply.body).get<std::string>();
    // Keeps the inner "event" objects of this job in the order they arrived. It is used both
    // inside the wait and on the list the wait returns.
    auto of_job = [&](const std::vector<HostEvent>& received) {
        std::vector<Json> found;
        for (const auto& event : received)
            if (event.name == "job-event" && event.payload["job_id"] == id)
                found.push_back(event.payload["event"]);
        return found;
    };
    // The first event that isn't progress ends the wait, so a failed job stops it too and the
    // check of "synced" below prints the reason. The test for empty comes first because back()
    // needs an element.
    auto events = of_job(stream.wait_until([&](const auto& received) {
        auto found = of_job(received);
        return !found.empty() && found.back()["kind"] != "progress";
    }));
    EXPECT_EQ(events.front()["message"], "Checking everything first…");
    const Json& last = events.back();
    ASSERT_EQ(last["kind"], "synced") << last.dump();
    const std::string top = fx.id("", "HEAD");
    EXPECT_EQ(last["message"],
              "Aligned 1 submodule on main in " + top.substr(0, 7) + ", tagged v2, everything pushed.");
    EXPECT_EQ(last["snapshot"]["head"], top);
    // The ^{} suffix asks for the commit behind an annotated tag instead of the tag object, so
    // both lines must show the same hash.
    EXPECT_EQ(fx.remote("top", {"ls-remote", ".", "refs/heads/main", "refs/tags/v2^{}"}),
              top + "\trefs/heads/main\n" + top + "\trefs/tags/v2^{}\n");
    // The first 40 characters are the hash without the newline that git prints.
    EXPECT_EQ(fx.remote("app", {"rev-parse", "main"}).substr(0, 40), fx.id("app", "HEAD"));
}

}  // namespace
}  // namespace morvik::test
