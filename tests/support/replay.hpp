// The replay check of changing operations: an Outcome's equivalent command lines, run with the
// real git on a copy of the fixture taken before the operation, must leave the copy as the
// operation left the fixture (refs, HEAD, index, work tree).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace morvik::test {

// What git sees of a repository, one section after another, ready to compare as text:
// every ref with its commit's tree, parents, subject and author (ids of commits made at other
// moments differ, their content does not), HEAD, the operation files in the git folder,
// `git ls-files -s`, `git status --porcelain=v2 --untracked-files=all`, and every work file
// with its kind, executable bit and bytes.
std::string repo_state(const std::filesystem::path& repo);

class ReplayCopy {
public:
    // Copies the repository folder now, before the operation runs on the original.
    explicit ReplayCopy(const std::filesystem::path& fixture);

    // Runs each line with /bin/sh in the copy, without the machine's or user's configuration;
    // the copy borrows the fixture's objects, which the lines may name by id.
    // Throws with the line and git's output when a line fails. Answers repo_state of the copy.
    std::string replay(const std::vector<std::string>& lines) const;

    const std::filesystem::path& path() const { return copy_; }

private:
    std::filesystem::path fixture_;
    TempDir dir_;
    std::filesystem::path copy_;
};

}  // namespace morvik::test
