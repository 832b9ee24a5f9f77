#include "git/cache/refreshed_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "git/aged_files.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/changed_file_count.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// A repository whose text files go through a clean filter that logs each file it hashes.
struct LoggedRepo {
    test::TempDir log_dir;
    test::TempRepo repo = test::TempRepo::empty();
    fs::path log = log_dir.path() / "cleaned";

    LoggedRepo() {
        repo.git({"config", "core.trustctime", "false"});
        repo.git({"config", "filter.log.clean", "echo %f >> '" + log.string() + "'; cat"});
        repo.write(".gitattributes", "*.txt filter=log\n");
        repo.write("a.txt", "one\n");
        repo.write("b.txt", "two\n");
        repo.write("dir/c.txt", "three\n");
        repo.commit_all("first");
    }

    std::size_t hashed() const {
        std::ifstream in(log);
        std::size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

    // git's count, without git writing the index.
    std::size_t git_count() const {
        std::istringstream lines(repo.git({"--no-optional-locks", "status", "--porcelain"}));
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) ++count;
        return count;
    }

    // Ours, in one part and in two; each must be git's. Answers how many files ours hashed.
    std::size_t expect_as_git(const char* step) const {
        SCOPED_TRACE(step);
        std::size_t expected = git_count();
        std::size_t before = hashed();
        for (std::size_t parts : {1, 2}) {
            auto opened = open_repo_at(repo.path_text());
            EXPECT_TRUE(opened.has_value());
            if (!opened) continue;
            auto count = changed_file_count_in_parts(opened->get(), parts);
            EXPECT_TRUE(count.has_value());
            if (count) EXPECT_EQ(*count, expected) << parts << " parts";
        }
        return hashed() - before;
    }

    // Change times cannot be put back: only files left alone for a clock step are remembered.
    static void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

    void set_time(const std::string& relative, fs::file_time_type at) const {
        fs::last_write_time(repo.path() / relative, at);
    }
};

// Files touched with their content unchanged are hashed once, then known by their stat data; a
// later change, a change back, a new id in the index and a new filter are each seen as git sees
// them.
TEST(RefreshedFiles, TouchedFilesAreHashedOnceAndEveryChangeIsStillSeen) {
    LoggedRepo r;
    test::age_files(r.repo.path());
    r.let_settle();
    EXPECT_GT(r.expect_as_git("touched"), 0u);
    EXPECT_EQ(r.expect_as_git("touched, asked again"), 0u) << "the touched files were hashed again";

    auto old = fs::last_write_time(r.repo.path() / "a.txt");
    r.repo.write("a.txt", "ONE\n");
    r.expect_as_git("changed, same size");
    r.repo.write("a.txt", "one\n");
    r.expect_as_git("changed back");
    r.set_time("a.txt", old);
    r.expect_as_git("changed back with its old time");

    // The index now holds another id for b.txt, whose file is as it was remembered.
    std::string other = r.repo.git({"hash-object", "-w", "--no-filters", "dir/c.txt"});
    other.resize(40);
    r.repo.git({"update-index", "--cacheinfo", "100644," + other + ",b.txt"});
    r.repo.git({"commit", "-m", "b.txt changed in the index"});
    r.expect_as_git("the index rewritten by git");

    r.repo.git({"config", "filter.log.clean", "echo %f >> '" + r.log.string() + "'; sed s/t/T/"});
    r.expect_as_git("another clean filter");
    r.repo.write(".gitattributes", "*.txt -filter\n");
    r.expect_as_git("the attributes changed");
}

// A file edited within the same second as the index was written, with its old size and time, is
// hashed however long what is remembered beside it stays.
TEST(RefreshedFiles, ARacyFileIsHashedEveryTime) {
    LoggedRepo r;
    test::age_files(r.repo.path());
    auto at = fs::last_write_time(r.repo.path() / "a.txt");
    r.repo.git({"add", "a.txt"});
    r.set_time(".git/index", at);
    { std::ofstream(r.repo.path() / "a.txt", std::ios::in | std::ios::out) << "ONE\n"; }
    r.set_time("a.txt", at);
    r.let_settle();
    r.expect_as_git("racy, b.txt touched");
    r.expect_as_git("racy, b.txt remembered");
    r.expect_as_git("racy, asked a third time");
}

}  // namespace
}  // namespace morvik::git
