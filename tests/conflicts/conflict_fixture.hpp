// Conflicts made by real merges: a base commit on main, "feature" changed from it, main changed
// from it, then `git merge feature`, which stops with the conflicts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/temp_repo.hpp"

namespace morvik::test {

using Edit = std::function<void(const TempRepo&)>;

// `git merge feature` into main, which must stop with conflicts.
inline void merge_feature(const TempRepo& repo) {
    try {
        repo.git({"merge", "-q", "--no-edit", "feature"});
    } catch (const std::runtime_error&) {
        // git answers 1 when the merge stops with conflicts
    }
    EXPECT_NE(repo.git({"ls-files", "-u"}), "") << "the merge left no conflict";
}

inline TempRepo merge_with_conflicts(const Edit& base, const Edit& ours, const Edit& theirs) {
    TempRepo repo = TempRepo::empty();
    base(repo);
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    theirs(repo);
    repo.commit_all("theirs");
    repo.git({"checkout", "-q", "main"});
    ours(repo);
    repo.commit_all("ours");
    merge_feature(repo);
    return repo;
}

inline Edit write(std::string path, std::string content) {
    return [=](const TempRepo& repo) { repo.write(path, content); };
}

inline Edit remove(std::string path) {
    return [=](const TempRepo& repo) { std::filesystem::remove(repo.path() / path); };
}

inline Edit link(std::string path, std::string target) {
    return [=](const TempRepo& repo) {
        std::filesystem::remove(repo.path() / path);
        std::filesystem::create_symlink(target, repo.path() / path);
    };
}

inline Edit executable(std::string path, std::string content) {
    return [=](const TempRepo& repo) {
        repo.write(path, content);
        std::filesystem::permissions(repo.path() / path,
                                     std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    };
}

// A gitlink conflict at "sub" (no submodule checked out): base, ours and theirs record three
// made-up commits, or ours removes it. Committed without `git add -A`, which would drop them.
inline TempRepo submodule_conflict(bool ours_removes = false) {
    TempRepo repo = TempRepo::empty();
    auto record = [&](const std::string& commit) {
        repo.git({"update-index", "--add", "--cacheinfo", "160000," + commit + ",sub"});
    };
    repo.write("x.txt", "x\n");
    repo.git({"add", "x.txt"});
    record(std::string(40, '1'));
    repo.git({"commit", "-q", "-m", "base"});
    repo.git({"checkout", "-q", "-b", "feature"});
    record(std::string(40, '3'));
    repo.git({"commit", "-q", "-m", "theirs"});
    repo.git({"checkout", "-q", "main"});
    if (ours_removes)
        repo.git({"update-index", "--force-remove", "sub"});
    else
        record(std::string(40, '2'));
    repo.git({"commit", "-q", "-m", "ours"});
    merge_feature(repo);
    return repo;
}

inline Edit both(Edit first, Edit second) {
    return [=](const TempRepo& repo) {
        first(repo);
        second(repo);
    };
}

// A text conflict in a.txt: the middle line changed differently on both sides.
inline TempRepo text_conflict(const std::string& eol = "\n") {
    auto text = [&](std::string middle) { return "one" + eol + middle + eol + "three" + eol; };
    return merge_with_conflicts(write("a.txt", text("two")), write("a.txt", text("ours")),
                                write("a.txt", text("theirs")));
}

inline std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace morvik::test
