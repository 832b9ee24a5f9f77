// Fixtures the changing operations' tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_repo.hpp"

namespace morvik::test {

// The text up to its first line end: one line of git's output.
inline std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Each line of git's output.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names of the kept references, one a line, as git lists them.
inline std::string kept_names(const TempRepo& repo) {
    return repo.git({"for-each-ref", "--format=%(refname)", "refs/morvik"});
}

// The kept references an operation made, which git's twin has not.
inline void drop_kept_work(const TempRepo& repo) {
    for (const auto& name : lines_of(kept_names(repo))) repo.git({"update-ref", "-d", name});
}

// An untracked nested repository at the folder: a commit of its own, a changed and an untracked
// file. Nothing of the outer repository may touch it.
inline void make_nested_repository(const TempRepo& repo, const std::string& folder) {
    const auto nested = repo.path() / folder;
    std::filesystem::create_directories(nested);
    run_git(nested, {"init", "-q"});
    repo.write(folder + "/inside.txt", "committed inside\n");
    run_git(nested, {"add", "-A"});
    run_git(nested, {"commit", "-q", "-m", "nested"});
    repo.write(folder + "/inside.txt", "changed inside\n");
    repo.write(folder + "/untracked.txt", "untracked inside\n");
}

// main and a branch "other" both change file1.txt; merging other into main stops with the conflict.
inline void start_conflicted_merge(const TempRepo& repo) {
    repo.git({"switch", "-q", "-c", "other"});
    repo.write("file1.txt", "other\n");
    repo.commit_all("other");
    repo.git({"switch", "-q", "main"});
    repo.write("file1.txt", "main\n");
    repo.commit_all("main");
    EXPECT_ANY_THROW(repo.git({"merge", "-q", "other"}));
}

}  // namespace morvik::test
