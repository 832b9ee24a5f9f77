/*
 * Each test asks the readers log_page, working_changes and repo_status about real temporary
 * repositories, changes something on disk between two calls, and compares the next answer with
 * git's own or with an answer taken earlier. The cache under them is shared by the whole process,
 * so the steps of a test build on what earlier calls left in it. The configuration test empties it
 * with forget_cached_openings to get a known start and, at the end, a fresh answer to compare
 * with. Files held after their deletion are looked up in /proc, which ties those checks to Linux.
 */
#include "git/cache/cached_repository.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "git/aged_files.hpp"
#include "git/clone_fixture.hpp"
#include "git/history/commit_log.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/work_tree/working_changes.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

// Expects each line, the last one too, to end in a newline, as git prints them. "a\nbc\n" gives
// "a" from 0 to 1, then "bc" from 2 to 4, and stops at 5, the size; an empty text gives no lines,
// so it equals an empty list of changes.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Keeps the order of the changes, so a comparison with git's name list checks the sorting as well
// as the paths.
std::vector<std::string> paths_of(const std::vector<FileChange>& changes) {
    std::vector<std::string> paths;
    for (const auto& change : changes) paths.push_back(change.path);
    return paths;
}

// Files of the repository that this process still maps or holds open after they were deleted: a
// cached database must not keep a pack that a repack or gc replaced.
std::vector<std::string> deleted_files_held(const std::string& prefix) {
    std::vector<std::string> held;
    // A file can stay mapped after its descriptor is closed, or open without being mapped, so both
    // lists are searched. The kernel adds " (deleted)" to the path of an unlinked file in either
    // one, and it reports resolved paths, so the prefix has to be a canonical path.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(prefix) != std::string::npos && line.ends_with(" (deleted)")) held.push_back(line);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may be gone by the time its link is read; with the error code such an entry
        // is skipped instead of throwing.
        std::error_code error;
        auto target = std::filesystem::read_symlink(fd.path(), error).string();
        if (!error && target.starts_with(prefix) && target.ends_with(" (deleted)")) held.push_back(target);
    }
    return held;
}

// The three readers that keep the object database, each against git's answer of the moment.
void expect_answers_as_git(const test::TempRepo& repo) {
    // The rows are compared with all that rev-list --all prints, so the one page has to be large
    // enough for the whole history of a test repository.
    auto page = log_page(repo.path_text(), 0, 1000, {});
    ASSERT_TRUE(page.has_value()) << page.error();
    // Sets leave the order of the rows out of the comparison, and commits that share a summary
    // count once on both sides.
    std::set<std::string> ids, summaries;
    for (const auto& row : page->rows) {
        ids.insert(row.id);
        summaries.insert(row.summary);
    }
    auto git_ids = lines_of(repo.git({"rev-list", "--all"}));
    auto git_summaries = lines_of(repo.git({"log", "--all", "--format=%s"}));
    EXPECT_EQ(ids, std::set<std::string>(git_ids.begin(), git_ids.end()));
    EXPECT_EQ(summaries, std::set<std::string>(git_summaries.begin(), git_summaries.end()));

    auto changes = working_changes(repo.path_text());
    ASSERT_TRUE(changes.has_value()) << changes.error();
    EXPECT_EQ(paths_of(changes->staged), lines_of(repo.git({"diff", "--cached", "--name-only"})));
    EXPECT_EQ(paths_of(changes->unstaged), lines_of(repo.git({"diff", "--name-only"})));

    auto status = repo_status(repo.path_text());
    ASSERT_TRUE(status.has_value()) << status.error();
    // The porcelain format prints one line for each changed or untracked entry, so the number of
    // lines is git's count.
    EXPECT_EQ(status->changed_files, lines_of(repo.git({"status", "--porcelain"})).size());
    std::string upstream = repo.git({"for-each-ref", "--format=%(upstream:short)", "refs/heads/main"});
    // Cuts the line end: in "origin/main\n" the last other character is at 10, so everything from
    // 11 goes. Without an upstream git prints just "\n"; the search then gives npos, npos + 1
    // wraps to 0, and the whole text is erased, which matches value_or("").
    upstream.erase(upstream.find_last_not_of('\n') + 1);
    EXPECT_EQ(status->upstream.value_or(""), upstream);
    // The starred field is filled in for an annotated tag, from the commit it points to, and the
    // plain one for a reference straight to a commit. One of them is empty each time, so every
    // line holds a single number that stoll can read.
    auto times = lines_of(repo.git({"for-each-ref", "--format=%(*committerdate:unix)%(committerdate:unix)"}));
    std::int64_t last = 0;
    for (const auto& t : times) last = std::max<std::int64_t>(last, std::stoll(t));
    EXPECT_EQ(status->last_activity, last);
    // Runs after every step, so a pack that a repack or gc has just replaced must already be
    // released by the calls above.
    EXPECT_EQ(deleted_files_held(std::filesystem::canonical(repo.path())), std::vector<std::string>{});
}

// Between two calls a reference, the index, the packs (a fetch written as a pack, repack, gc) and
// the configuration change; the second answer shows each change as git shows it.
TEST(CachedRepository, EachAnswerSeesWhatChangedSinceTheCallBefore) {
    auto upstream = test::TempRepo::with_commits(2);
    auto repo = test::TempRepo::with_commits(3);
    repo.git({"remote", "add", "origin", upstream.path_text()});
    // The steps run in this order on the same two repositories and build on each other: the soft
    // reset leaves the staged change that the next step commits, and the upstream step needs the
    // origin/main that the fetch brought. The first step changes nothing and only fills the cache.
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"first call", [] {}},
        {"a new commit and a tag",
         [&] {
             repo.write("new.txt", "new\n");
             repo.commit_all("A new file");
             // An annotated tag is an object of its own, so the reference leads to its commit only
             // through one more step.
             repo.git({"tag", "-a", "-m", "Release", "v1"});
         }},
        {"a branch moved back",
         [&] {
             // Points side at a commit that already exists: a reference changes, while the index
             // and the objects stay as they were.
             repo.git({"branch", "-f", "side", "HEAD~2"});
         }},
        {"a file staged",
         [&] {
             repo.write("file1.txt", "changed\n");
             repo.git({"add", "file1.txt"});
         }},
        {"the commit undone, its tree still the index's",
         [&] {
             repo.commit_all("Changed file1");
             // A soft reset moves the branch back and leaves the index alone, so file1.txt is
             // staged again although the index did not change after the commit.
             repo.git({"reset", "-q", "--soft", "HEAD~1"});
         }},
        {"the index written by a commit",
         [&] {
             repo.git({"commit", "-q", "-m", "Changed file1 again"});
         }},
        {"a fetch written as a pack",
         [&] {
             upstream.write("theirs.txt", "theirs\n");
             upstream.commit_all("Their work");
             // Git unpacks a small fetch into loose objects; a limit of 1 makes it keep even this
             // one as a pack, so a new pack appears beside what the cached database already knows.
             repo.git({"-c", "fetch.unpackLimit=1", "fetch", "-q", "origin"});
         }},
        {"everything repacked",
         [&] {
             // Writes all reachable objects into one new pack and deletes the old ones, so a
             // database opened before now refers to packs that are gone.
             repo.git({"repack", "-q", "-a", "-d", "-f"});
         }},
        {"a commit, then gc",
         [&] {
             repo.write("after-gc.txt", "after\n");
             repo.commit_all("Before gc");
             repo.git({"gc", "-q", "--prune=now"});
         }},
        {"a commit-graph written",
         [&] {
             repo.git({"commit-graph", "write", "--reachable"});
         }},
        {"an upstream configured",
         [&] {
             repo.git({"branch", "-q", "-u", "origin/main", "main"});
         }},
        {"the upstream configured away",
         [&] {
             // Leaves branch.main.remote in place; without the merge entry git no longer reports
             // an upstream.
             repo.git({"config", "--unset", "branch.main.merge"});
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        // A failed ASSERT in the helper returns from the helper alone, so the later steps still
        // run, each under its own trace.
        expect_answers_as_git(repo);
    }
}

// A repository deleted after a call is let go at the next call for any repository: its pack is not
// cached mapped until the cached folders turn over.
TEST(CachedRepository, ADeletedRepositoryIsLetGoByTheNextCall) {
    auto gone = test::TempRepo::with_commits(3);
    auto other = test::TempRepo::with_commits(1);
    // Puts the commits into a pack, so that the log call below has a pack to read and perhaps
    // keep.
    gone.git({"gc", "-q"});
    ASSERT_TRUE(log_page(gone.path_text(), 0, 10, {}).has_value());
    // Taken while the folder still exists, as canonical fails on a missing path.
    std::string prefix = std::filesystem::canonical(gone.path()).string();
    std::filesystem::remove_all(gone.path());
    // The call is for the other repository on purpose: nobody asks for the deleted one again, so
    // its release cannot depend on that.
    ASSERT_TRUE(working_changes(other.path_text()).has_value());
    EXPECT_EQ(deleted_files_held(prefix), std::vector<std::string>{});
}

// Calls for one repository on several threads at once each get a database of their own.
TEST(CachedRepository, ConcurrentCallsAnswerAsOneCallAlone) {
    auto repo = test::TempRepo::with_commits(5);
    repo.write("file2.txt", "changed\n");
    auto alone = working_changes(repo.path_text());
    ASSERT_TRUE(alone.has_value()) << alone.error();
    auto page_alone = log_page(repo.path_text(), 0, 100, {});
    ASSERT_TRUE(page_alone.has_value());
    std::vector<std::jthread> threads;
    // Each thread counts in an element of its own, so no lock is needed; the main thread reads
    // them after the join.
    std::vector<int> mismatches(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                auto changes = working_changes(repo.path_text());
                auto page = log_page(repo.path_text(), 0, 100, {});
                // The has-value tests come first, so a failed call counts as a mismatch and is not
                // dereferenced. The changes are compared in full, the page by its number of rows.
                if (!changes || *changes != *alone || !page || page->rows.size() != page_alone->rows.size())
                    ++mismatches[t];
            }
        });
    // Destroying a jthread joins it, so this waits for all six before the counts are read.
    threads.clear();
    EXPECT_EQ(mismatches, std::vector<int>(6, 0));
}

// The upstream of the branch HEAD is on, as git reads the configuration.
std::string git_upstream(const test::Clone& clone) {
    // Needs HEAD on a branch: symbolic-ref fails when it is detached. The output is one line such
    // as "main\n", and pop_back drops its end.
    std::string branch = clone.git({"symbolic-ref", "--short", "HEAD"});
    branch.pop_back();
    std::string upstream = clone.git({"for-each-ref", "--format=%(upstream:short)", "refs/heads/" + branch});
    upstream.erase(upstream.find_last_not_of('\n') + 1);
    return upstream;
}

// What repo_status reads from the configuration: the upstream and the changed files left after
// the ignore rules.
std::string configured_now(const std::string& path) {
    // Both parts go into one string, such as "origin/main 1", or " 1" without an upstream, so one
    // comparison covers them. A function that returns a value cannot use ASSERT, so a failure is
    // recorded and answered with a text that no real answer equals.
    auto status = repo_status(path);
    EXPECT_TRUE(status.has_value()) << status.error();
    return status ? status->upstream.value_or("") + " " + std::to_string(status->changed_files) : "(failed)";
}

std::string configured_by_git(const test::Clone& clone) {
    return git_upstream(clone) + " " + std::to_string(lines_of(clone.git({"status", "--porcelain"})).size());
}

// libgit2's folder of the global configuration, put back when the test ends.
struct GlobalSearchPath {
    // The search path belongs to the whole process, so a case that left it changed would affect
    // every later opening. The buffer is libgit2's: its text is copied before it is disposed of.
    std::string before;
    GlobalSearchPath() {
        git_buf buf{};
        git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, &buf);
        before = buf.ptr ? buf.ptr : "";
        git_buf_dispose(&buf);
    }
    ~GlobalSearchPath() {
        // An empty path is handed back as null, which makes libgit2 go back to its default folder.
        git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL,
                         before.empty() ? nullptr : before.c_str());
    }
};

// A cached opening (its parsed configuration) against each way its configuration can change while
// nothing else does: every answer is a fresh opening's, and git's where git reads the same files.
TEST(CachedRepository, ACachedOpeningSeesEveryChangeToItsConfiguration) {
    namespace fs = std::filesystem;
    const struct {
        const char* change;
        std::function<void(const test::Clone&, const fs::path& global)> make;
        // False for a setting inside libgit2 that the git program cannot see; that case is checked
        // against a fresh opening alone.
        bool git_reads_it;
    } cases[] = {
        {"the include taken out",
         [](const test::Clone& c, const fs::path&) {
             // Main's tracking is written only in the included file, so without the include the
             // upstream becomes empty.
             c.git({"config", "--unset", "include.path"});
         },
         true},
        {"an included file rewritten with its old time put back",
         [](const test::Clone& c, const fs::path&) {
             // "main" and "side" have the same length, so the size stays equal while main's
             // upstream turns from origin/main into origin/side.
             test::rewrite_with_old_time(c.work() / ".git/upstreams.config",
                                         "[branch \"main\"]\n\tremote = origin\n\tmerge = refs/heads/side\n",
                                         test::TimePutBack::RsyncInPlace);
         },
         true},
        {"HEAD moved to a branch a file is included for",
         [](const test::Clone& c, const fs::path&) {
             // The onbranch condition now holds and brings in side.config, the only place where
             // side's upstream is set.
             c.git({"checkout", "-q", "side"});
         },
         true},
        {"the global configuration's folder moved",
         [](const test::Clone&, const fs::path& global) {
             // From here libgit2 reads the .gitconfig in this folder, whose ignore file covers
             // *.log, so debug.log drops out of the count.
             git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, global.c_str());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Declared before the clone, so it is destroyed after it, at the end of every case.
        GlobalSearchPath restored;
        forget_cached_openings();
        test::Clone clone(2);
        clone.git({"push", "-q", "origin", "main:side"});
        clone.git({"fetch", "-q", "origin"});
        clone.git({"branch", "-q", "side", "origin/side"});
        // Creating side from origin/side wrote its tracking into .git/config; it is removed so
        // that the conditional include alone decides it.
        clone.git({"branch", "-q", "--unset-upstream", "side"});
        // Same size as the rewrite above, so that only the change time tells.
        test::write_file(clone.work() / ".git/upstreams.config",
                         "[branch \"main\"]\n\tremote = origin\n\tmerge = refs/heads/main\n");
        // A relative include path is taken from the folder of the file that names it, here .git.
        clone.git({"config", "include.path", "upstreams.config"});
        // Git's configuration writes do not follow includes, so this clears main's own entries in
        // .git/config and leaves upstreams.config as the only source.
        clone.git({"branch", "-q", "--unset-upstream", "main"});
        test::write_file(clone.work() / ".git/side.config",
                         "[branch \"side\"]\n\tremote = origin\n\tmerge = refs/heads/side\n");
        clone.git({"config", "includeIf.onbranch:side.path", "side.config"});
        fs::path global = clone.folder("global");
        test::write_file(global / ".gitconfig",
                         "[core]\n\texcludesFile = " + (global / "ignored").string() + "\n");
        test::write_file(global / "ignored", "*.log\n");
        test::write_file(clone.work() / "debug.log", "debug\n");
        test::age_files(clone.work() / ".git");
        test::age_files(global);
        std::string path = clone.path();
        std::string before = configured_now(path);
        EXPECT_EQ(before, configured_by_git(clone));
        for (int call = 0; call < 2; ++call)
            EXPECT_EQ(configured_now(path), before);  // cached from the second on
        c.make(clone, global);
        std::string after = configured_now(path);
        // Without a visible difference a stale cached answer would pass too, so each case has to
        // change the result.
        EXPECT_NE(after, before);
        if (c.git_reads_it) EXPECT_EQ(after, configured_by_git(clone));
        // Emptied only after the cached answer was taken; the last call then opens the repository
        // afresh and must agree with it.
        forget_cached_openings();
        EXPECT_EQ(configured_now(path), after);
    }
}

}  // namespace
}  // namespace morvik::git
