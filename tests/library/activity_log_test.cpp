#include "library/activity_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "activity_fixtures.hpp"
#include "library/activity_read.hpp"
#include "support/temp_dir.hpp"

namespace morvik::library {
namespace {

namespace fs = std::filesystem;
using morvik::test::read_file;
using morvik::test::write_file;
using test::utc_millis;

class AppendEntry : public test::ActivityLogTest {};

TEST_F(AppendEntry, WritesOneCompactLineToTheDayFileOfItsUtcDate) {
    set_time(utc_millis(2025, 3, 7, 23, 59 * 60'000 + 59'999));
    Entry entry = append(test::info("Committed abc1234 on main"));
    EXPECT_EQ(entry.time, utc_millis(2025, 3, 7, 23, 59 * 60'000 + 59'999));
    EXPECT_TRUE(entry.id.starts_with(std::to_string(entry.time) + "-")) << entry.id;
    EXPECT_EQ(read_file(folder / "2025-03-07.jsonl"),
              R"({"id":")" + entry.id + R"(","time":)" + std::to_string(entry.time) +
                  R"(,"repo_id":"r1","repo":"repo","kind":"info","text":"Committed abc1234 on main",)"
                  R"("commands":[],"agent":false})"
                  "\n");
    EXPECT_EQ(read_activity_file(folder / "2025-03-07.jsonl"), std::vector<Entry>{entry});
}

TEST_F(AppendEntry, KeepsTheDayFilesAndTheirFolderTheUsersAlone) {
    set_time(utc_millis(2025, 3, 7, 9, 0));
    append(test::info("first"));
    const auto only_owner = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "2025-03-07.jsonl").permissions(), only_owner);
    // A file an earlier version left readable to others is made private by the next entry.
    fs::permissions(folder / "2025-03-07.jsonl", fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);
    append(test::info("second"));
    EXPECT_EQ(fs::status(folder / "2025-03-07.jsonl").permissions(), only_owner);
}

TEST_F(AppendEntry, GivesEntriesOfOneMillisecondDistinctIdsInTheirOrder) {
    Entry first = append(test::info("one"));
    Entry second = append(test::by_agent("two"));
    ASSERT_EQ(first.time, second.time);
    const std::string stamp = std::to_string(first.time) + "-";
    ASSERT_TRUE(first.id.starts_with(stamp) && second.id.starts_with(stamp));
    EXPECT_EQ(std::stoull(second.id.substr(stamp.size())), std::stoull(first.id.substr(stamp.size())) + 1);
    EXPECT_TRUE(second.agent);
    EXPECT_EQ(second.agent_name, "claude");
    EXPECT_EQ(second.agent_id, 3u);
    EXPECT_TRUE(read_file(folder / "2025-03-07.jsonl")
                    .ends_with(R"("agent":true,"agent_name":"claude","agent_id":3})"
                               "\n"));
}

TEST_F(AppendEntry, RefusesAnotherKindWithoutWritingOrCounting) {
    Entry before = append(test::info("before"));
    for (std::string kind : {"warning", "Info", ""}) {
        SCOPED_TRACE(kind);
        auto entry = test::info("x");
        entry.kind = kind;
        auto refused = log.append(entry, {});
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "not a log kind: " + kind);
    }
    Entry after = append(test::info("after"));
    EXPECT_EQ(std::stoull(after.id.substr(after.id.find('-') + 1)),
              std::stoull(before.id.substr(before.id.find('-') + 1)) + 1);
    EXPECT_EQ(read_activity_file(folder / "2025-03-07.jsonl").size(), 2u);
}

TEST_F(AppendEntry, PrunesOldFilesOnTheFirstEntryOfANewUtcDayOnly) {
    log = ActivityLog{folder, 3};
    fs::create_directories(folder);
    for (int day : {1, 4, 5, 6}) write_file(day_file(2025, 3, day), "");
    write_file(folder / "notes.jsonl", "kept");
    write_file(folder / "2025-01.jsonl", "kept");
    set_time(utc_millis(2025, 3, 6, 23, 3'599'999));
    append(test::info("late on the 6th"));  // the 6th's file exists: nothing pruned
    EXPECT_TRUE(fs::exists(day_file(2025, 3, 1)));

    set_time(utc_millis(2025, 3, 7, 0));
    append(test::info("just after midnight"));
    EXPECT_FALSE(fs::exists(day_file(2025, 3, 1)));
    EXPECT_FALSE(fs::exists(day_file(2025, 3, 4)));
    EXPECT_TRUE(fs::exists(day_file(2025, 3, 5)));
    EXPECT_TRUE(fs::exists(day_file(2025, 3, 6)));
    EXPECT_TRUE(fs::exists(day_file(2025, 3, 7)));
    EXPECT_TRUE(fs::exists(folder / "notes.jsonl"));
    EXPECT_TRUE(fs::exists(folder / "2025-01.jsonl"));
}

TEST_F(AppendEntry, WritesTheEntryEvenWhenAnOldFileCannotBeRemoved) {
    // A folder with something in it stands where an old day file is: no one can remove it.
    fs::create_directories(day_file(2025, 1, 1) / "held");
    Entry entry = append(test::info("still logged"));
    EXPECT_TRUE(fs::exists(day_file(2025, 1, 1)));
    EXPECT_EQ(read_activity_file(folder / "2025-03-07.jsonl"), std::vector<Entry>{entry});
}

TEST_F(AppendEntry, StartsOnALineOfItsOwnAfterACutOffWrite) {
    fs::create_directories(folder);
    const std::string cut_off = R"({"id":"1741348800000-0","time":17413)";
    write_file(folder / "2025-03-07.jsonl", cut_off);
    Entry entry = append(test::info("after the cut"));
    EXPECT_EQ(read_file(folder / "2025-03-07.jsonl"), cut_off + "\n" + entry_line(entry));
    EXPECT_EQ(read_activity_file(folder / "2025-03-07.jsonl"), std::vector<Entry>{entry});
}

TEST_F(AppendEntry, AnswersWhyItCouldNotWrite) {
    write_file(dir / "plain", "a file, not a folder");
    ActivityLog blocked{dir / "plain" / "activity", 7};
    auto not_created = blocked.append(test::info("x"), {});
    ASSERT_FALSE(not_created.has_value());
    EXPECT_EQ(not_created.error(),
              "could not create " + (dir / "plain" / "activity").string() + ": Not a directory");

    fs::create_directories(folder / "2025-03-07.jsonl");
    auto not_opened = log.append(test::info("x"), {});
    ASSERT_FALSE(not_opened.has_value());
    EXPECT_EQ(not_opened.error(),
              "could not open " + (folder / "2025-03-07.jsonl").string() + ": Is a directory");
}

TEST_F(AppendEntry, BlanksKeyPathsAndUrlPasswordsInTheTextAndEveryCommandLine) {
    NewEntry entry = test::info("Pushed with /home/u/.ssh/work_key to https://ann:s3cret@example.com/r.git");
    entry.commands = {
        "GIT_SSH_COMMAND='ssh -i /other/key -o IdentitiesOnly=yes' git push origin main",
        "git remote add origin https://ann:s3cret@example.com/r.git",
        "git commit -m 'uses /home/u/.ssh/work_key'",
    };
    auto appended = log.append(entry, {"", "/home/u/.ssh/work_key"});
    ASSERT_TRUE(appended.has_value()) << appended.error();
    EXPECT_EQ(appended->text, "Pushed with [redacted] to https://ann:***@example.com/r.git");
    EXPECT_EQ(appended->commands,
              (std::vector<std::string>{
                  "GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git push origin main",
                  "git remote add origin https://ann:***@example.com/r.git",
                  "git commit -m 'uses [redacted]'",
              }));
    const std::string stored = read_file(folder / "2025-03-07.jsonl");
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(stored.find("work_key"), std::string::npos);
    EXPECT_EQ(stored.find("/other/key"), std::string::npos);
}

TEST_F(AppendEntry, StampsTimeZeroWhenTheClockIsBeforeTheEpoch) {
    set_time(-5'000);
    Entry entry = append(test::info("x"));
    EXPECT_EQ(entry.time, 0);
    EXPECT_TRUE(entry.id.starts_with("0-"));
    EXPECT_TRUE(fs::exists(folder / "1970-01-01.jsonl"));
}

class LogSettings : public test::ActivityLogTest {};

TEST_F(LogSettings, LoadStoredDaysBroughtIntoRangeAndNeverWrite) {
    const struct {
        std::optional<std::string> stored;
        std::uint32_t days;
    } cases[] = {
        {std::nullopt, 7},
        {R"({"days":30})", 30},
        {"{\"days\" : 30}\n\t ", 30},
        {R"({"days":0})", 1},
        {R"({"days":500})", 365},
        {R"({"days":4294967295})", 365},
        {R"({"days":4294967296})", 7},
        {R"({"days":-1})", 7},
        {R"({"days":"30"})", 7},
        {R"({"days":30} x)", 7},
        {R"({"days":3,"days":4})", 7},
        {R"({"weeks":2})", 7},
        {"[30]", 7},
        {"", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(missing)"));
        fs::remove_all(folder);
        if (c.stored) {
            fs::create_directories(folder);
            write_file(folder / "settings.json", *c.stored);
        }
        ActivityLog loaded = load_log_settings(folder);
        EXPECT_EQ(loaded.days(), c.days);
        EXPECT_EQ(loaded.folder(), folder);
        if (c.stored)
            EXPECT_EQ(read_file(folder / "settings.json"), *c.stored);
        else
            EXPECT_FALSE(fs::exists(folder));
    }
}

TEST_F(LogSettings, SetDaysRefusesOutOfRangeAndChangesNothing) {
    for (std::uint32_t days : {0u, 366u}) {
        auto refused = log.set_days(days);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "keep logs for 1 to 365 days");
    }
    EXPECT_EQ(log.days(), 7u);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(LogSettings, SetDaysWritesTheSettingsAndRemovesTheDaysNoLongerKept) {
    fs::create_directories(folder);
    for (auto [month, day] : {std::pair{2, 5}, {2, 6}, {3, 7}}) write_file(day_file(2025, month, day), "");
    ASSERT_TRUE(log.set_days(30).has_value());
    EXPECT_EQ(log.days(), 30u);
    EXPECT_EQ(read_file(folder / "settings.json"), R"({"days":30})");
    EXPECT_FALSE(fs::exists(day_file(2025, 2, 5)));  // 30 days before the 7th of March
    EXPECT_TRUE(fs::exists(day_file(2025, 2, 6)));
    EXPECT_EQ(load_log_settings(folder).days(), 30u);

    ASSERT_TRUE(log.set_days(1).has_value());
    EXPECT_FALSE(fs::exists(day_file(2025, 2, 6)));
    EXPECT_TRUE(fs::exists(day_file(2025, 3, 7)));
    EXPECT_EQ(read_file(folder / "settings.json"), R"({"days":1})");
}

TEST_F(LogSettings, SetDaysAnswersARemovalThatFailedWithTheNewDaysInForce) {
    fs::create_directories(day_file(2025, 1, 1) / "held");
    auto answered = log.set_days(2);
    ASSERT_FALSE(answered.has_value());
    EXPECT_TRUE(answered.error().starts_with("could not remove " + day_file(2025, 1, 1).string() + ": "))
        << answered.error();
    EXPECT_EQ(log.days(), 2u);
    EXPECT_EQ(read_file(folder / "settings.json"), R"({"days":2})");
}

}  // namespace
}  // namespace morvik::library
