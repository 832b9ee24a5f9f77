// The short state of one repository for the library screen, agents and the fleet: the current
// branch and its distance from the upstream, changed files, branches whose work is on no remote,
// submodules out of step, the newest commit time, and the worktrees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/opening/worktree_info.hpp"

namespace morvik::git {

struct RepoStatus {
    std::optional<std::string> current_branch;  // none: unreadable, detached or not text
    std::optional<std::string> upstream;        // of the current branch, as origin/main
    std::uint64_t changed_files = 0;            // 0 for a bare repository
    std::uint64_t ahead = 0;
    std::uint64_t behind = 0;
    std::uint64_t unpushed_branches = 0;
    std::uint64_t submodules_out = 0;
    std::optional<std::int64_t> last_activity;  // newest committer time of a branch, remote branch or tag
    std::vector<git::WorktreeInfo> worktrees;   // with changed-file counts
};

// Errors: "path must not be empty", "could not open {path}: {cause}", and libgit2's text when the
// status, the references or the local branches cannot be read.
Result<RepoStatus> repo_status(const std::string& path);

constexpr auto json_shape(json::Tag<RepoStatus>) {
    using json::field;
    return json::record<RepoStatus>(
        "RepoStatus", field("current_branch", &RepoStatus::current_branch),
        field("upstream", &RepoStatus::upstream), field("changed_files", &RepoStatus::changed_files),
        field("ahead", &RepoStatus::ahead), field("behind", &RepoStatus::behind),
        field("unpushed_branches", &RepoStatus::unpushed_branches),
        field("submodules_out", &RepoStatus::submodules_out),
        field("last_activity", &RepoStatus::last_activity), field("worktrees", &RepoStatus::worktrees));
}

}  // namespace morvik::git
