// The activity log commands end to end through the headless host: appends answered and sent as
// "log-entry" events, pages read back, the kept days set, refused and loaded again at start.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/child_process.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The data lines of the "log-entry" frames the event stream sent so far.
std::vector<std::string> log_entry_events(const std::string& stream) {
    std::vector<std::string> payloads;
    const std::string marker = "event: log-entry\ndata: ";
    for (auto at = stream.find(marker); at != std::string::npos; at = stream.find(marker, at + 1)) {
        auto start = at + marker.size();
        payloads.push_back(stream.substr(start, stream.find('\n', start) - start));
    }
    return payloads;
}

class ActivityLogThroughTheHost : public ::testing::Test {
protected:
    TempDir dir;
    fs::path data = dir / "data";
    std::unique_ptr<RunningHost> host;
    int starts = 0;

    // Each start logs to a file of its own, so that the port found is the new host's.
    void start() {
        host.reset();
        host = std::make_unique<RunningHost>(data, dir / fmt::format("host-{}.log", ++starts));
        ASSERT_TRUE(host->is_serving()) << host->log();
    }

    // A subscriber of the event stream, connected before this returns.
    std::unique_ptr<ChildProcess> subscribe() {
        auto stream = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                "curl", "-s", "-N", "--max-time", "60",
                fmt::format("http://127.0.0.1:{}/events?token={}", host->port(), host->token())},
            dir / "events.log");
        for (int i = 0; i < 2000 && stream->log().find(": connected") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(stream->log().find(": connected"), std::string::npos);
        return stream;
    }

    Json call(const std::string& command, const Json& record) {
        HostReply reply = host->invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return Json::parse(reply.body);
    }
};

TEST_F(ActivityLogThroughTheHost, AppendsEveryKindReadsItBackInPagesAndSendsAnEventForEachAppend) {
    start();
    auto stream = subscribe();
    std::vector<std::string> answered;
    for (std::string kind : {"info", "error", "success", "info", "success"}) {
        HostReply reply = host->invoke(
            "log_append",
            Json{{"repoId", "r9"}, {"kind", kind}, {"text", "did " + kind}, {"commands", {"git status"}}}
                .dump());
        ASSERT_EQ(reply.status, "200") << reply.body;
        Json entry = Json::parse(reply.body);
        EXPECT_EQ(entry["kind"], kind);
        EXPECT_EQ(entry["repo"], "");
        EXPECT_EQ(entry["agent"], false);
        EXPECT_FALSE(entry.contains("agent_name"));
        answered.push_back(reply.body);
    }
    HostReply refused =
        host->invoke("log_append", R"({"repoId":"r9","kind":"warning","text":"t","commands":[]})");
    EXPECT_EQ(refused.status, "400");
    EXPECT_EQ(refused.body, R"("not a log kind: warning")");

    std::vector<std::string> events;
    for (int i = 0; i < 2000 && events.size() < answered.size(); ++i) {
        events = log_entry_events(stream->log());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(events, answered);

    // Pages of two, each before the first entry of the page after it.
    std::vector<std::string> read_back;
    Json record = {{"scope", "repo"}, {"repoId", "r9"}, {"limit", 2}};
    std::vector<bool> more;
    for (int pages = 0; pages < 5; ++pages) {
        Json page = call("log_read", record);
        std::vector<std::string> ids;
        for (const auto& entry : page["entries"]) ids.push_back(entry.dump());
        read_back.insert(read_back.begin(), ids.begin(), ids.end());
        more.push_back(page["more"]);
        if (!page["more"]) break;
        record["before"] = page["entries"][0]["id"];
    }
    EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(read_back, answered);

    HostReply no_id = host->invoke("log_read", R"({"scope":"repo"})");
    EXPECT_EQ(no_id.status, "400");
    EXPECT_EQ(no_id.body, R"("the repository scope needs a repository id")");
}

TEST_F(ActivityLogThroughTheHost, KeepsSevenDaysByDefaultRefusesOutOfRangeAndLoadsTheChosenDaysAtStart) {
    start();
    EXPECT_EQ(call("log_days", Json::object()), 7);
    for (int days : {0, 366}) {
        HostReply reply = host->invoke("set_log_days", Json{{"days", days}}.dump());
        EXPECT_EQ(reply.status, "400");
        EXPECT_EQ(reply.body, R"("keep logs for 1 to 365 days")");
    }
    EXPECT_FALSE(fs::exists(data / "activity" / "settings.json"));
    EXPECT_EQ(call("set_log_days", {{"days", 365}}), 365);
    EXPECT_EQ(call("set_log_days", {{"days", 30}}), 30);
    EXPECT_EQ(read_file(data / "activity" / "settings.json"), R"({"days":30})");

    start();
    EXPECT_EQ(call("log_days", Json::object()), 30);
    write_file(data / "activity" / "settings.json", "not json");
    start();
    EXPECT_EQ(call("log_days", Json::object()), 7);
    EXPECT_EQ(read_file(data / "activity" / "settings.json"), "not json");
}

}  // namespace
}  // namespace morvik::test
