// git status and git diff --numstat as the oracle of the change list and the changed-file count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "change_fixtures.hpp"
#include "git/work_tree/working_changes.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

inline char letter_of(git::FileStatus status) {
    switch (status) {
        case git::FileStatus::Added:
            return 'A';
        case git::FileStatus::Deleted:
            return 'D';
        case git::FileStatus::Renamed:
            return 'R';
        case git::FileStatus::Modified:
            return 'M';
    }
    return '?';
}

// One side of the change list as "{letter} {path}[ <- {old path}]" rows, from git's porcelain v2
// (a type change reads as modified, an untracked file as added, an unstaged rename as a deletion
// and an addition) or from our answer.
using Rows = std::vector<std::string>;
struct Sides {
    Rows staged, unstaged, conflicted;
    // The paths git's status names, a rename's two paths apart: what the changed-file count counts
    // (libgit2's status list, without rename detection, has one entry a path).
    std::uint64_t entries = 0;
};

inline std::string row(char letter, const std::string& path, const std::string& old_path = {}) {
    return std::string(1, letter == 'T' ? 'M' : letter) + " " + path +
           (old_path.empty() ? "" : " <- " + old_path);
}

inline Sides porcelain_sides(const std::filesystem::path& repo) {
    std::string out = run_git(repo, {"status", "--porcelain=v2", "-z", "--untracked-files=all"});
    Sides sides;
    std::set<std::string> paths;
    std::vector<std::string> records;
    for (std::size_t at = 0; at < out.size();) {
        auto end = out.find('\0', at);
        records.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& r = records[i];
        std::istringstream fields(r);
        std::string kind, xy;
        fields >> kind >> xy;
        auto last_field = [&](int skip) {
            std::size_t at = 0;
            for (int n = 0; n < skip; ++n) at = r.find(' ', at) + 1;
            return r.substr(at);
        };
        if (kind == "?") {
            sides.unstaged.push_back(row('A', r.substr(2)));
            paths.insert(r.substr(2));
        } else if (kind == "u") {
            sides.conflicted.push_back(last_field(10));
            paths.insert(last_field(10));
        } else if (kind == "1") {
            std::string path = last_field(8);
            if (xy[0] != '.') sides.staged.push_back(row(xy[0], path));
            if (xy[1] != '.') sides.unstaged.push_back(row(xy[1], path));
            paths.insert(path);
        } else if (kind == "2") {
            std::string path = last_field(9), old_path = records[++i];
            sides.staged.push_back(row(xy[0], path, old_path));
            if (xy[1] != '.') sides.unstaged.push_back(row(xy[1], path));
            paths.insert({path, old_path});
        }
    }
    sides.entries = paths.size();
    for (Rows* rows : {&sides.staged, &sides.unstaged, &sides.conflicted})
        std::sort(rows->begin(), rows->end());
    return sides;
}

inline Rows rows_of(const std::vector<git::FileChange>& changes) {
    Rows rows;
    for (const auto& c : changes) rows.push_back(row(letter_of(c.status), c.path, c.old_path.value_or("")));
    std::sort(rows.begin(), rows.end());
    return rows;
}

inline void expect_same_sides(const git::WorkingChanges& changes, const Sides& git) {
    EXPECT_EQ(rows_of(changes.staged), git.staged);
    EXPECT_EQ(rows_of(changes.unstaged), git.unstaged);
    Rows conflicted = changes.conflicted;
    std::sort(conflicted.begin(), conflicted.end());
    EXPECT_EQ(conflicted, git.conflicted);
}

inline void expect_same_as_git(const std::filesystem::path& repo, const git::WorkingChanges& changes) {
    expect_same_sides(changes, porcelain_sides(repo));
}

// git diff --numstat as path to "{additions} {deletions}"; a binary file counts 0 and 0.
inline std::map<std::string, std::string> numstat(const std::filesystem::path& repo,
                                                  std::vector<std::string> args) {
    args.insert(args.begin(), "diff");
    args.push_back("--numstat");
    std::map<std::string, std::string> counts;
    for (const auto& line : lines_of(run_git(repo, args))) {
        auto tab = line.find('\t'), second = line.find('\t', tab + 1);
        std::string added = line.substr(0, tab), deleted = line.substr(tab + 1, second - tab - 1);
        std::string path = line.substr(second + 1);
        if (auto arrow = path.find(" => "); arrow != std::string::npos) path = path.substr(arrow + 4);
        counts[path] = added == "-" ? "0 0" : added + " " + deleted;
    }
    return counts;
}

// Our line counts in numstat's form.
inline std::string counts_of(const git::FileChange& change) {
    return std::to_string(change.additions) + " " + std::to_string(change.deletions);
}

}  // namespace morvik::test
