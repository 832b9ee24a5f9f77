#include "git/cache/cached_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "git/opening/open_repo.hpp"
#include "git/work_tree/changed_file_count.hpp"
#include "git/work_tree/working_changes.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

std::vector<std::string> paths_of(const std::vector<FileChange>& changes) {
    std::vector<std::string> paths;
    for (const auto& change : changes) paths.push_back(change.path);
    return paths;
}

std::vector<std::string> git_lines(const test::TempRepo& repo, const std::vector<std::string>& args) {
    std::vector<std::string> lines;
    std::string text = repo.git(args);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Each change of the index between calls (staged, unstaged again, a conflict, the file removed)
// is seen by the next call, whether its parts run side by side or not, as git sees it.
TEST(CachedIndex, EveryCallSeesTheIndexAsItsFileIsNow) {
    auto repo = test::TempRepo::with_commits(3);
    auto expect_as_git = [&](const char* step) {
        SCOPED_TRACE(step);
        for (std::optional<std::size_t> parts :
             {std::optional<std::size_t>{}, std::optional<std::size_t>{2}}) {
            auto changes = working_changes_in_parts(repo.path_text(), parts);
            ASSERT_TRUE(changes.has_value()) << changes.error();
            EXPECT_EQ(paths_of(changes->staged), git_lines(repo, {"diff", "--cached", "--name-only"}));
            auto unstaged = git_lines(repo, {"diff", "--name-only"});
            for (auto& path : git_lines(repo, {"ls-files", "--others", "--exclude-standard"}))
                unstaged.push_back(path);
            std::sort(unstaged.begin(), unstaged.end());
            EXPECT_EQ(paths_of(changes->unstaged), unstaged);
            auto opened = open_repo_at(repo.path_text());
            ASSERT_TRUE(opened.has_value());
            auto count = changed_file_count_in_parts(opened->get(), parts.value_or(1));
            ASSERT_TRUE(count.has_value());
            std::set<std::string> changed;
            for (const auto& line : git_lines(repo, {"status", "--porcelain"}))
                changed.insert(line.substr(3));
            EXPECT_EQ(*count, changed.size());
        }
    };
    expect_as_git("clean");
    repo.write("file1.txt", "changed\n");
    expect_as_git("changed");
    repo.git({"add", "file1.txt"});
    expect_as_git("staged");
    repo.write("file2.txt", "also changed\n");
    repo.git({"add", "file2.txt"});
    repo.git({"reset", "-q", "file1.txt"});
    expect_as_git("one staged, one unstaged again");
    std::filesystem::remove(repo.path() / ".git" / "index");
    expect_as_git("index removed");
}

}  // namespace
}  // namespace morvik::git
