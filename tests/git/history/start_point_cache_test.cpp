#include "git/history/start_point_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/json_writer.hpp"
#include "git/aged_files.hpp"
#include "git/history/commit_log.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::age_files;
using test::TempRepo;

std::string page_now(const TempRepo& repo) {
    auto page = log_page(repo.path_text(), 0, 100, {});
    EXPECT_TRUE(page.has_value()) << page.error();
    return page ? json::write_json(*page, json::Layout::Compact) : std::string{};
}

// The page from references read afresh: what every answer must equal.
std::string plain_page(const TempRepo& repo) {
    forget_cached_start_points();
    return page_now(repo);
}

// Six commits on main, branches and tags packed, one branch and one tag loose, a worktree with
// a branch of its own; the files aged, so that what is read from them is cached.
struct Fixture {
    TempRepo repo = TempRepo::with_commits(6);
    fs::path worktree = repo.path().parent_path() / (repo.path().filename().string() + "-side");
    Fixture() {
        repo.git({"branch", "packed", "main~1"});
        repo.git({"tag", "-a", "-m", "packed", "v1", "main~2"});
        repo.git({"pack-refs", "--all"});
        repo.git({"branch", "loose", "main~3"});
        repo.git({"tag", "v2", "main~4"});
        repo.git({"worktree", "add", "-q", "-b", "side", worktree.string(), "main~5"});
        age_files(repo.path() / ".git");
    }
    ~Fixture() { fs::remove_all(worktree); }
    std::string git_folder_file(const std::string& name) const {
        return (repo.path() / ".git" / name).string();
    }
};

TEST(CachedStartPoints, SeeEveryChangeToTheReferencesBetweenTwoPages) {
    const struct {
        const char* change;
        std::function<void(const Fixture&)> make;
        bool changes_the_answer;
    } cases[] = {
        {"a loose branch moved",
         [](const Fixture& f) {
             f.repo.git({"update-ref", "refs/heads/loose", "main"});
         },
         true},
        {"a packed branch moved",
         [](const Fixture& f) {
             f.repo.git({"update-ref", "refs/heads/packed", "main~4"});
         },
         true},
        {"a packed branch moved and packed again",
         [](const Fixture& f) {
             f.repo.git({"update-ref", "refs/heads/packed", "main~4"});
             f.repo.git({"pack-refs", "--all"});
         },
         true},
        {"a loose branch deleted",
         [](const Fixture& f) {
             f.repo.git({"branch", "-q", "-D", "loose"});
         },
         true},
        {"a packed branch deleted",
         [](const Fixture& f) {
             f.repo.git({"branch", "-q", "-D", "packed"});
         },
         true},
        {"a packed tag deleted",
         [](const Fixture& f) {
             f.repo.git({"tag", "-d", "v1"});
         },
         true},
        {"a branch added",
         [](const Fixture& f) {
             f.repo.git({"branch", "added", "main~2"});
         },
         true},
        {"a tag added straight into packed-refs",
         [](const Fixture& f) {
             f.repo.git({"tag", "v3", "main~3"});
             f.repo.git({"pack-refs", "--all"});
         },
         true},
        {"a branch renamed",
         [](const Fixture& f) {
             f.repo.git({"branch", "-q", "-m", "loose", "renamed"});
         },
         true},
        {"the worktree's branch moved",
         [](const Fixture& f) {
             f.repo.git({"update-ref", "refs/heads/side", "main"});
         },
         true},
        {"every reference packed",
         [](const Fixture& f) {
             f.repo.git({"pack-refs", "--all"});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        forget_cached_start_points();
        Fixture fixture;
        std::string before = page_now(fixture.repo);
        EXPECT_EQ(page_now(fixture.repo), before);  // from the cached start points
        c.make(fixture);
        std::string after = page_now(fixture.repo);
        EXPECT_EQ(after, plain_page(fixture.repo));
        EXPECT_EQ(after != before, c.changes_the_answer);
    }
}

// A loose branch rewritten in place with its old size and modification time put back: its change
// time still moves, so the next page reads the references again.
TEST(CachedStartPoints, SeeABranchRewrittenWithItsOldTimePutBack) {
    using test::TimePutBack;
    for (TimePutBack how :
         {TimePutBack::RsyncInPlace, TimePutBack::CopyPreserving, TimePutBack::TouchReference}) {
        SCOPED_TRACE(name_of(how));
        forget_cached_start_points();
        Fixture fixture;
        std::string cached = page_now(fixture.repo);
        EXPECT_EQ(page_now(fixture.repo), cached);
        test::rewrite_with_old_time(fixture.git_folder_file("refs/heads/loose"),
                                    fixture.repo.git({"rev-parse", "main"}), how);
        std::string after = page_now(fixture.repo);
        EXPECT_EQ(after, plain_page(fixture.repo));
        EXPECT_NE(after, cached);
    }
}

// A branch naming a commit the repository does not have yet is left out; the commit then arrives
// as loose objects, which no reference file or pack shows, and the next page has it.
TEST(CachedStartPoints, AreNotCachedWhileAReferenceNamesAMissingObject) {
    forget_cached_start_points();
    Fixture fixture;
    auto other = TempRepo::empty();
    other.write("elsewhere.txt", "elsewhere\n");
    std::string missing = other.commit_all("made elsewhere");
    std::ofstream(fixture.git_folder_file("refs/heads/ahead")) << missing << "\n";
    age_files(fixture.repo.path() / ".git");
    std::string without = page_now(fixture.repo);
    EXPECT_EQ(without.find(missing), std::string::npos);
    fixture.repo.git({"fetch", "-q", "--no-write-fetch-head", other.path_text(), "main"});
    std::string with = page_now(fixture.repo);
    EXPECT_NE(with.find(missing), std::string::npos);
    EXPECT_EQ(with, plain_page(fixture.repo));
}

}  // namespace
}  // namespace morvik::git
