#include "commands/app/activity_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/record_activity.hpp"
#include "commands/dispatch/runtime.hpp"
#include "jobs/job_registry.hpp"
#include "library/activity_read.hpp"
#include "support/temp_dir.hpp"

namespace morvik::commands {
namespace {

namespace fs = std::filesystem;
using library::Entry;
using test::TempDir;

void poison(auto& locked) {
    try {
        auto guard = locked.lock();
        throw std::runtime_error("a body failed while holding the lock");
    } catch (const std::runtime_error&) {
    }
}

class ActivityCommands : public ::testing::Test {
protected:
    ActivityCommands() {
        **state->activity_log.lock() = library::ActivityLog{activity, 7};
        library::Library library;
        library::Profile work{"p1", "Work", "#fff", "/keys/work_key", false, {}, {}, false, {}};
        library.profiles.push_back(work);
        library.projects.push_back({"j1", "p1", "Tools", "", {}, {}, {}});
        library::RepoEntry repo{"r1", "p1", "j1", "tools", "/src/tools", "/keys/repo key", {}, {}, {}};
        repo.git.values = {{"fetch_prune", "true"}};
        library.repos.push_back(repo);
        **state->library.lock() = library;
        app.registry().manage(state);
    }

    Reply invoke(std::string name, const std::string& record) {
        auto [call, future] = test::make_call(app, std::move(name), record);
        invoke_handler(std::move(call), runtime);
        return test::wait_for(future).reply;
    }

    std::vector<Entry> stored() const {
        std::vector<Entry> all;
        for (const auto& file : library::list_day_files(activity)) {
            auto entries = library::read_activity_file(file.path);
            all.insert(all.begin(), entries.begin(), entries.end());
        }
        return all;
    }

    TempDir dir;
    fs::path activity = dir / "activity";
    test::TestApp app{dir.path()};
    std::shared_ptr<app::AppState> state{new app::AppState{
        .known_hosts_path = dir / "known_hosts.json",
        .library_path = dir / "library.json",
        .remote_checks_path = dir / "remote-checks.json",
        .agent_access_path = dir / "agent-access.json",
        .agents = mcp::new_agent_registry(),
        .jobs = jobs::new_job_registry(),
    }};
    Runtime runtime{{.workers = 1, .blocking_threads = 1}};
};

TEST_F(ActivityCommands, LogAppendRecordsTheRepositoryNameItsSettingsAndBlankedKeysThenEmits) {
    auto entry = log_append(app, "r1", "success", "Fetched with /keys/repo key and /keys/work_key",
                            {"git fetch origin", "git status"});
    ASSERT_TRUE(entry.has_value()) << entry.error();
    EXPECT_EQ(entry->repo_id, "r1");
    EXPECT_EQ(entry->repo, "tools");
    EXPECT_EQ(entry->kind, "success");
    EXPECT_EQ(entry->text, "Fetched with [redacted] and [redacted]");
    EXPECT_EQ(entry->commands,
              (std::vector<std::string>{"git -c fetch.prune=true fetch origin", "git status"}));
    EXPECT_FALSE(entry->agent);
    EXPECT_EQ(stored(), std::vector<Entry>{*entry});

    auto events = app.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "log-entry");
    EXPECT_EQ(events[0].payload, json::encode(*entry));
}

TEST_F(ActivityCommands, LogAppendOfARepositoryOutsideTheLibraryLeavesNameAndLinesAlone) {
    auto entry = log_append(app, "elsewhere", "info", "t", {"git fetch origin"});
    ASSERT_TRUE(entry.has_value()) << entry.error();
    EXPECT_EQ(entry->repo, "");
    EXPECT_EQ(entry->commands, std::vector<std::string>{"git fetch origin"});
}

TEST_F(ActivityCommands, LogAppendRefusesAnotherKindAndReportsAFailedAppend) {
    auto refused = log_append(app, "r1", "warning", "t", {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "not a log kind: warning");
    EXPECT_TRUE(stored().empty());

    test::write_file(dir / "plain", "");
    **state->activity_log.lock() = library::ActivityLog{dir / "plain" / "activity", 7};
    auto failed = log_append(app, "r1", "info", "t", {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "the activity log could not be written");
    EXPECT_TRUE(app.events().empty());
}

TEST_F(ActivityCommands, RecordActivityCarriesTheAgentAndAnswersNothingBehindAPoisonedLock) {
    auto entry =
        record_activity(app, "r1", "info", "Agent committed", {}, library::ActivityAgent{"claude", 4});
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->agent);
    EXPECT_EQ(entry->agent_name, "claude");
    EXPECT_EQ(entry->agent_id, 4u);

    poison(state->library);
    EXPECT_EQ(record_activity(app, "r1", "info", "t", {}, std::nullopt), std::nullopt);
    EXPECT_EQ(log_append(app, "r1", "info", "t", {}).error(), "the activity log could not be written");
    EXPECT_EQ(app.events().size(), 1u);
}

TEST_F(ActivityCommands, ReadClearAndDaysAnswerPoisonedLocksAndScopeErrorsFirst) {
    EXPECT_EQ(log_read(*state, "repo", std::nullopt, std::nullopt, std::nullopt).error(),
              "the repository scope needs a repository id");
    poison(state->activity_log);
    EXPECT_EQ(log_read(*state, "repo", "", std::nullopt, std::nullopt).error(),
              "the repository scope needs a repository id");
    EXPECT_EQ(log_clear(*state, "All", std::nullopt).error(), "unknown log scope: All");
    EXPECT_EQ(log_read(*state, "all", std::nullopt, std::nullopt, std::nullopt).error(),
              "activity log lock poisoned");
    EXPECT_EQ(log_clear(*state, "agents", std::nullopt).error(), "activity log lock poisoned");
    EXPECT_EQ(log_days(*state).error(), "activity log lock poisoned");
    EXPECT_EQ(set_log_days(*state, 30).error(), "activity log lock poisoned");
    EXPECT_EQ(log_append(app, "r1", "info", "t", {}).error(), "the activity log could not be written");
}

TEST_F(ActivityCommands, LogReadBoundsThePageSize) {
    for (int i = 0; i < 1005; ++i)
        ASSERT_TRUE(log_append(app, "r1", "info", std::to_string(i), {}).has_value());
    const struct {
        std::optional<std::uint64_t> limit;
        std::size_t size;
    } cases[] = {{std::nullopt, 300}, {0, 1}, {2, 2}, {5000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto page = log_read(*state, "all", std::nullopt, std::nullopt, c.limit);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->entries.size(), c.size);
        EXPECT_TRUE(page->more);
        EXPECT_EQ(page->entries.back().text, "1004");
    }
}

TEST_F(ActivityCommands, ClearingAgentsKeepsWhatTheFrontEndAppended) {
    auto own = log_append(app, "r1", "info", "mine", {});
    ASSERT_TRUE(record_activity(app, "r1", "info", "agent's", {}, library::ActivityAgent{"claude", {}}));
    ASSERT_TRUE(log_clear(*state, "agents", std::nullopt).has_value());
    EXPECT_EQ(stored(), std::vector<Entry>{*own});
}

TEST_F(ActivityCommands, ThroughTheDispatcher) {
    EXPECT_EQ(invoke("log_days", "{}").json, "7");
    EXPECT_EQ(invoke("set_log_days", R"({"days":366})").json,
              test::error_json("keep logs for 1 to 365 days"));
    EXPECT_EQ(invoke("set_log_days", R"({"days":365})").json, "365");
    EXPECT_EQ(invoke("log_days", "{}").json, "365");

    Reply appended =
        invoke("log_append", R"({"repoId":"r1","kind":"info","text":"Committed","commands":["git status"]})");
    ASSERT_EQ(appended.status, ReplyStatus::Success) << appended.json;
    Entry entry = stored().at(0);
    EXPECT_EQ(appended.json, json::write_json(entry, json::Layout::Compact));
    EXPECT_EQ(appended.json.find("agent_name"), std::string::npos);

    EXPECT_EQ(invoke("log_read", R"({"scope":"repo","repoId":"r1","limit":10})").json,
              R"({"entries":[)" + appended.json + R"(],"more":false})");
    EXPECT_EQ(invoke("log_read", R"({"scope":"all","before":")" + entry.id + R"("})").json,
              R"({"entries":[],"more":false})");
    EXPECT_EQ(invoke("log_clear", R"({"scope":"all"})").json, "null");
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(invoke("log_append", R"({"repoId":"r1","kind":"info","text":"t"})").json,
              test::error_json("invalid args `commands` for command `log_append`: command log_append missing "
                               "required key commands"));
}

}  // namespace
}  // namespace morvik::commands
