// Keeping commits under refs/morvik/: names and stamps, the 30-day pruning, the kept work.
#include "git/kept/kept_refs.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/clock.hpp"
#include "git/change_fixtures.hpp"
#include "git/empty_file_fixtures.hpp"
#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::kept_names;
using test::TempRepo;

// 24 * 60 * 60 * 1000.
constexpr std::int64_t day_millis = 86'400'000;
// The 123 at the end would be lost if a stamp were cut to whole seconds, so the names below show
// that it isn't.
constexpr std::int64_t now_millis = 1'700'000'000'123;

TimePoint at_millis(std::int64_t millis) {
    return TimePoint{std::chrono::milliseconds{millis}};
}

TEST(KeepAgentBackup, NamesBackupsByStampAndCountsWithinOneMillisecond) {
    // The clock is declared before its override and so outlives it. It stands still, which puts
    // both backups in one millisecond and makes the second take the suffix -2.
    ManualClock clock{at_millis(now_millis)};
    ClockOverride fixed{clock};
    auto repo = TempRepo::with_commits(1);
    // Without a branch name the backup is of what is checked out, here main, so both calls compete
    // for one name.
    auto first = keep_agent_backup(repo.path_text(), std::nullopt);
    auto second = keep_agent_backup(repo.path_text(), "main");
    ASSERT_TRUE(first.has_value() && *first) << first.error();
    ASSERT_TRUE(second.has_value() && *second) << second.error();
    EXPECT_EQ((*first)->refname, "refs/morvik/backup/main/1700000000123");
    EXPECT_EQ((*second)->refname, "refs/morvik/backup/main/1700000000123-2");
    const std::string head = first_line(repo.git({"rev-parse", "HEAD"}));
    EXPECT_EQ((*first)->command, "git update-ref refs/morvik/backup/main/1700000000123 " + head);
    // By default git keeps no reflog for references outside its usual places, so this one exists
    // only if the backup asked for it.
    EXPECT_EQ(repo.git({"reflog", "show", "--format=%gs", (*first)->refname}),
              "morvik: backup before an agent's operation\n");

    repo.git({"checkout", "-q", "--detach"});
    auto detached = keep_agent_backup(repo.path_text(), std::nullopt);
    ASSERT_TRUE(detached.has_value() && *detached);
    // Detached, the word HEAD takes the branch's place. The stamp is the same as before but has no
    // suffix, since the count belongs to the full name.
    EXPECT_EQ((*detached)->refname, "refs/morvik/backup/HEAD/1700000000123");
    EXPECT_EQ(keep_agent_backup(repo.path_text(), "gone").error(), "no such branch: gone");
    // With no commit there is nothing to back up: a success without a value, not an error.
    EXPECT_EQ(keep_agent_backup(TempRepo::empty().path_text(), std::nullopt).value(), std::nullopt);
}

TEST(KeepAgentBackup, PrunesOnlyTheBranchsOwnBackupsOlderThanThirtyDays) {
    ManualClock clock{at_millis(now_millis)};
    ClockOverride fixed{clock};
    auto repo = TempRepo::with_commits(1);
    // One day on each side of the limit: 1697321600123 is 31 days old and must go, 1697494400123
    // is 29 days old and must stay.
    const std::string old_stamp = std::to_string(now_millis - 31 * day_millis);
    const std::string young_stamp = std::to_string(now_millis - 29 * day_millis);
    // The old stamp with a plus sign and a counter is pruned like the bare one. A name without a
    // stamp has no age and stays, and so does the old backup of another branch.
    for (const std::string& name : std::vector<std::string>{
             "refs/morvik/backup/main/" + old_stamp, "refs/morvik/backup/main/+" + old_stamp + "-2",
             "refs/morvik/backup/main/" + young_stamp, "refs/morvik/backup/main/later",
             "refs/morvik/backup/other/" + old_stamp})
        repo.git({"update-ref", name, "HEAD"});
    ASSERT_TRUE(keep_agent_backup(repo.path_text(), "main").has_value());
    EXPECT_EQ(kept_names(repo),
              "refs/morvik/backup/main/" + young_stamp + "\nrefs/morvik/backup/main/1700000000123" +
                  "\nrefs/morvik/backup/main/later\nrefs/morvik/backup/other/" + old_stamp + "\n");
}

TEST(KeepUncommittedWork, KeepsEveryChangeInACommitAndLeavesTheIndexAlone) {
    auto repo = TempRepo::with_commits(1);
    EXPECT_EQ(keep_uncommitted_work(repo.path_text()).value(), std::nullopt);  // clean
    repo.write("untracked.txt", "new\n");
    // Ignoring through .git/info/exclude adds no file to the work tree; a .gitignore would itself
    // be a change to keep.
    repo.write(".git/info/exclude", "*.log\n");
    repo.write("ignored.log", "ignored\n");
    const std::string index_before = repo.git({"ls-files", "-s"});
    auto kept = keep_uncommitted_work(repo.path_text());
    ASSERT_TRUE(kept.has_value() && *kept) << kept.error();
    const std::string name = (*kept)->refname;
    EXPECT_TRUE(name.starts_with("refs/morvik/wip/")) << name;
    EXPECT_EQ(repo.git({"ls-tree", "--name-only", name}), "file1.txt\nuntracked.txt\n");
    // The kept commit has HEAD as its single parent, so a diff against that parent gives back
    // exactly the uncommitted changes.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B|%an|%cn|%P", name}),
              "Uncommitted work, kept by Morvik before it was discarded|Morvik|Morvik|" +
                  first_line(repo.git({"rev-parse", "HEAD"})) + "\n");
    EXPECT_EQ(repo.git({"reflog", "show", "--format=%gs", name}),
              "morvik: uncommitted work, before discarding\n");
    EXPECT_EQ(repo.git({"ls-files", "-s"}), index_before);
    // Keeping removes nothing: the file is still there and still untracked.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? untracked.txt\n");
    EXPECT_EQ(keep_uncommitted_work(TempRepo::empty().path_text()).value(), std::nullopt);
}

TEST(DeleteReferenceAt, IgnoresAMissingReference) {
    auto repo = TempRepo::with_commits(1);
    repo.git({"update-ref", "refs/morvik/wip/1", "HEAD"});
    // Neither a missing name nor an empty path may throw or touch the other reference. The last
    // call deletes a real one, which shows that the function does work.
    delete_reference_at(repo.path_text(), "refs/morvik/wip/2");
    delete_reference_at("", "refs/morvik/wip/1");
    EXPECT_EQ(kept_names(repo), "refs/morvik/wip/1\n");
    delete_reference_at(repo.path_text(), "refs/morvik/wip/1");
    EXPECT_EQ(kept_names(repo), "");
}

TEST(KeepUncommittedWork, KeepsAnEmptyWorkFileUnderAnyFilter) {
    for (const auto& c : test::empty_file_cases()) {
        SCOPED_TRACE(c.name());
        auto repo = test::repo_with_empty_file(c);
        // Taken before the call: this format also prints the modes and ids in the index, so the
        // comparison at the end notices an entry that was staged or refreshed to another state.
        const std::string status = repo.git({"status", "--porcelain=v2"});
        auto kept = keep_uncommitted_work(repo.path_text());
        ASSERT_TRUE(kept.has_value()) << kept.error();
        ASSERT_TRUE(kept->has_value());
        const std::string ref = (*kept)->refname;
        // The kept tree is the work tree as git stages it: every file, each as git cleans it.
        auto files = test::lines_of(repo.git({"ls-files", "--cached", "--others", "--exclude-standard"}));
        // ls-files lists untracked and tracked files as separate groups, while ls-tree gives one
        // sorted list.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(test::lines_of(repo.git({"ls-tree", "-r", "--name-only", ref})), files);
        // hash-object runs the filters set for the path, as git add would, so equal ids mean that
        // the kept blob holds the cleaned content and not the raw bytes.
        for (const auto& file : files)
            EXPECT_EQ(repo.git({"rev-parse", ref + ":" + file}), repo.git({"hash-object", file})) << file;
        EXPECT_EQ(repo.git({"status", "--porcelain=v2"}), status);  // the index left alone
    }
}

}  // namespace
}  // namespace morvik::git
