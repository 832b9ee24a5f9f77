#include "library/activity_read.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "activity_fixtures.hpp"
#include "library/activity_log.hpp"
#include "support/temp_dir.hpp"

namespace morvik::library {
namespace {

namespace fs = std::filesystem;
using morvik::test::read_file;
using morvik::test::write_file;
using test::utc_millis;

class ReadPage : public test::ActivityLogTest {
protected:
    static std::vector<std::string> ids(const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.id);
        return out;
    }

    // A day file written by hand, one line each.
    void write_day(std::int64_t day, const std::vector<std::string>& lines) {
        fs::create_directories(folder);
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        write_file(folder / day_file_name(day), text);
    }

    static std::string line(const std::string& id, const std::string& repo_id = "r1", bool agent = false) {
        return R"({"id":")" + id + R"(","time":1,"repo_id":")" + repo_id +
               R"(","repo":"","kind":"info","text":"t","agent":)" + (agent ? "true" : "false") + "}";
    }
};

TEST_F(ReadPage, PagesBackThroughSevenHundredEntriesWithoutGapOrOverlap) {
    log = ActivityLog{folder, 30};
    std::vector<std::string> appended;
    for (int i = 0; i < 700; ++i) {
        // Seven days of a hundred entries, two of them in each millisecond.
        set_time(utc_millis(2025, 3, 1 + i / 100, 8, i / 2));
        appended.push_back(append(test::info("entry " + std::to_string(i))).id);
    }
    std::vector<std::string> read_back;
    std::optional<std::string> before;
    std::vector<std::size_t> sizes;
    std::vector<bool> more;
    for (;;) {
        ActivityPage page = log.read_page(AllEntries{}, before, 300);
        sizes.push_back(page.entries.size());
        more.push_back(page.more);
        auto page_ids = ids(page.entries);
        read_back.insert(read_back.begin(), page_ids.begin(), page_ids.end());
        if (!page.more) break;
        before = page.entries.front().id;
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{300, 300, 100}));
    EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(read_back, appended);
}

TEST_F(ReadPage, TakesTheNewestOfTheScopeAndListsThemOldestFirst) {
    Entry older = append(test::info("older"));
    Entry agent = append(test::by_agent("agent", "r2"));
    Entry newer = append(test::info("newer", "r2"));

    ActivityPage one = log.read_page(AllEntries{}, std::nullopt, 1);
    EXPECT_EQ(one.entries, std::vector<Entry>{newer});
    EXPECT_TRUE(one.more);
    ActivityPage all = log.read_page(AllEntries{}, std::nullopt, 3);
    EXPECT_EQ(all.entries, (std::vector<Entry>{older, agent, newer}));
    EXPECT_FALSE(all.more);

    EXPECT_EQ(log.read_page(AgentEntries{}, std::nullopt, 5).entries, std::vector<Entry>{agent});
    EXPECT_EQ(log.read_page(RepoEntries{"r2"}, std::nullopt, 5).entries, (std::vector<Entry>{agent, newer}));
    EXPECT_EQ(log.read_page(RepoEntries{"r"}, std::nullopt, 5).entries, std::vector<Entry>{});

    // Before an entry: strictly older ones, a smaller counter of the same millisecond included.
    EXPECT_EQ(log.read_page(AllEntries{}, newer.id, 5).entries, (std::vector<Entry>{older, agent}));
    EXPECT_EQ(log.read_page(AllEntries{}, "0-0", 5).entries, std::vector<Entry>{});
}

TEST_F(ReadPage, OrdersIdsAsNumbersAndPassesOverLinesItCannotRead) {
    write_day(
        20089,
        {
            line("1000-0"),
            "{\"id\":\"bad utf-8 \xff\"}",
            "",
            R"({"id":"1000-9","time":1,"repo_id":"r1","repo":"","kind":"info","text":"t","text":"twice"})",
            R"({"id":"1000-8","time":"1","repo_id":"r1","repo":"","kind":"info","text":"t"})",
            R"({"id":"1000-7","repo_id":"r1","repo":"","kind":"info","text":"t"})",
            line("999-5"),
            R"({"id":"998-0","time":1,"repo_id":"r1","repo":"","kind":"info","text":"t","future":[1]})",
        });
    ActivityPage page = log.read_page(AllEntries{}, std::nullopt, 10);
    EXPECT_EQ(ids(page.entries), (std::vector<std::string>{"998-0", "999-5", "1000-0"}));
    EXPECT_EQ(page.entries[0].commands, std::vector<std::string>{});
    EXPECT_FALSE(page.entries[0].agent);
    EXPECT_EQ(page.entries[0].agent_name, std::nullopt);
}

TEST_F(ReadPage, ReadsNewerDaysFirstAndStopsOnceThePageIsFull) {
    write_day(20090, {line("20-0"), line("21-0")});
    write_day(20089, {line("10-0")});
    // An older file that cannot be read: a page that is full before it never looks at it.
    fs::create_directories(folder / day_file_name(20088));
    ActivityPage page = log.read_page(AllEntries{}, std::nullopt, 1);
    EXPECT_EQ(ids(page.entries), std::vector<std::string>{"21-0"});
    EXPECT_TRUE(page.more);
    page = log.read_page(AllEntries{}, "20-0", 5);
    EXPECT_EQ(ids(page.entries), std::vector<std::string>{"10-0"});
    EXPECT_FALSE(page.more);
    EXPECT_TRUE(ActivityLog(dir / "missing", 7).read_page(AllEntries{}, std::nullopt, 5).entries.empty());
}

class ClearLog : public ReadPage {};

TEST_F(ClearLog, ClearingAgentsRewritesMixedDaysDeletesAgentOnlyDaysAndLeavesTheRestByteForByte) {
    const std::string untouched = line("30-0") + "\n" + "not an entry\n" + line("31-0", "r2") + "\n";
    fs::create_directories(folder);
    write_file(folder / day_file_name(20090), untouched);
    write_day(20089, {line("20-0", "r1", true), "{\"cut off", line("21-0"), line("22-0", "r1", true)});
    write_day(20088, {line("10-0", "r1", true), "", line("11-0", "r2", true)});
    write_file(folder / "notes.jsonl", line("1-0", "r1", true) + "\n");
    write_file(folder / "settings.json", R"({"days":7})");

    ASSERT_TRUE(log.clear(AgentEntries{}).has_value());
    EXPECT_EQ(read_file(folder / day_file_name(20090)), untouched);
    // The line it could not read stays: it may hold what no scope was meant to remove.
    EXPECT_EQ(read_file(folder / day_file_name(20089)), "{\"cut off\n" + line("21-0") + "\n");
    EXPECT_FALSE(fs::exists(folder / day_file_name(20088)));
    EXPECT_EQ(read_file(folder / "notes.jsonl"), line("1-0", "r1", true) + "\n");
    EXPECT_EQ(read_file(folder / "settings.json"), R"({"days":7})");
    EXPECT_TRUE(log.read_page(AgentEntries{}, std::nullopt, 10).entries.empty());
    EXPECT_EQ(ids(log.read_page(AllEntries{}, std::nullopt, 10).entries),
              (std::vector<std::string>{"21-0", "30-0", "31-0"}));
}

TEST_F(ClearLog, ClearingARepositoryOrAllRemovesOnlyWhatItCanRead) {
    write_day(20090, {line("30-0", "r1"), line("31-0", "r2")});
    write_day(20089, {"garbage", ""});
    write_day(20088, {line("10-0", "r2"), "garbage"});

    ASSERT_TRUE(log.clear(RepoEntries{"r2"}).has_value());
    EXPECT_EQ(read_file(folder / day_file_name(20090)), line("30-0", "r1") + "\n");
    EXPECT_EQ(read_file(folder / day_file_name(20088)), "garbage\n");

    ASSERT_TRUE(log.clear(AllEntries{}).has_value());
    EXPECT_FALSE(fs::exists(folder / day_file_name(20090)));
    EXPECT_EQ(read_file(folder / day_file_name(20089)), "garbage\n\n");  // nothing readable: untouched
    EXPECT_EQ(read_file(folder / day_file_name(20088)), "garbage\n");
    EXPECT_TRUE(ActivityLog(dir / "missing", 7).clear(AllEntries{}).has_value());
}

TEST(LogScopes, ParseExactTexts) {
    EXPECT_EQ(parse_log_scope("all", "ignored").value().index(), 0u);
    EXPECT_EQ(parse_log_scope("agents", std::nullopt).value().index(), 1u);
    EXPECT_EQ(std::get<RepoEntries>(parse_log_scope("repo", "r1").value()).repo_id, "r1");
    const struct {
        std::string scope;
        std::optional<std::string> repo_id;
        std::string error;
    } refused[] = {
        {"repo", std::nullopt, "the repository scope needs a repository id"},
        {"repo", "", "the repository scope needs a repository id"},
        {"All", std::nullopt, "unknown log scope: All"},
        {"", "r1", "unknown log scope: "},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.scope);
        auto scope = parse_log_scope(c.scope, c.repo_id);
        ASSERT_FALSE(scope.has_value());
        EXPECT_EQ(scope.error(), c.error);
    }
}

}  // namespace
}  // namespace morvik::library
