// What a replay of a stash can be compared by: its side commits hold the moment they were made.
#pragma once

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "change_fixtures.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

// The state with the ids of the stash's index and untracked commits left out: they hold the
// moment they were made, which a replay cannot repeat.
inline std::string without_side_commit_ids(std::string state) {
    static const std::regex side_parent{
        "(refs/stash commit tree=[0-9a-f]+ parents=[0-9a-f]+)((?: [0-9a-f]{40})+)"};
    return std::regex_replace(state, side_parent, "$1 (side commits)");
}

// The trees of the newest stash's index and untracked commits, which the state leaves out.
inline std::string side_trees(const std::filesystem::path& repo) {
    std::string trees;
    const auto parents = lines_of(run_git(repo, {"show", "-s", "--format=%P%n", "stash@{0}"}));
    std::istringstream words(parents.empty() ? "" : parents.front());
    std::string parent;
    for (words >> parent; words >> parent;) trees += run_git(repo, {"rev-parse", parent + "^{tree}"});
    return trees;
}

}  // namespace morvik::test
