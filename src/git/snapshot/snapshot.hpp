// An open repository as the window, agents, jobs and the fleet see it: its branches with their
// upstreams, remote branches, tags, remotes, the remote-branch and tag tables, and worktrees.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/opening/worktree_info.hpp"
#include "git/references/remote_check.hpp"
#include "git/snapshot/remote_branch_table.hpp"
#include "git/snapshot/tag_rows.hpp"

namespace morvik::git {

struct BranchBrief {
    std::string name;  // "(invalid utf-8)" when it is not text
    bool is_head = false;
    std::optional<std::string> upstream;  // e.g. origin/main; none when libgit2 finds none
    std::uint64_t ahead = 0;
    std::uint64_t behind = 0;
    friend bool operator==(const BranchBrief&, const BranchBrief&) = default;
};

struct RepoSnapshot {
    std::string path;                           // as the caller passed it
    std::optional<std::string> current_branch;  // none: unborn, detached or not text
    std::optional<std::string> head;            // the commit HEAD resolves to
    bool detached = false;
    std::vector<BranchBrief> branches;
    std::vector<std::string> remote_branches;  // such as origin/main, without origin/HEAD
    std::vector<std::string> tags;
    std::vector<RemoteRow> remotes;
    std::vector<RemoteBranchRow> rows;
    std::vector<TagRow> tag_rows;
    std::vector<git::WorktreeInfo> worktrees;  // without changed-file counts
};

// Opens the repository at `path` and builds its snapshot, or answers the cached one while the
// files it was read from stand still (snapshot_cache.cpp). `checks`: the repository's recorded
// remote checks, or none. Errors: those of open_repo_at, "could not open {path}: {file} is not a
// regular file" for a loose reference that is a FIFO or a device (libgit2 would wait on it), and
// those of build_repo_snapshot.
Result<RepoSnapshot> snapshot_repository(const std::string& path, const RepoRemoteChecks* checks);

// The snapshot of a repository the caller holds open. Errors: "could not list branches: {}",
// "could not read a branch: {}", "could not read a branch name: {}", "could not list remote
// branches: {}", "could not read a remote branch: {}", "could not list tags: {}" (libgit2's text),
// and those of remote_branch_table.
// `met_unreadable`, when given, tells whether a commit its counts met could not be read (such a
// snapshot is not to be cached).
Result<RepoSnapshot> build_repo_snapshot(git_repository* repo, const std::string& path,
                                         const RepoRemoteChecks* checks, bool* met_unreadable = nullptr);

constexpr auto json_shape(json::Tag<BranchBrief>) {
    using json::field;
    return json::record<BranchBrief>(
        "BranchBrief", field("name", &BranchBrief::name), field("is_head", &BranchBrief::is_head),
        field("upstream", &BranchBrief::upstream), field("ahead", &BranchBrief::ahead),
        field("behind", &BranchBrief::behind));
}

constexpr auto json_shape(json::Tag<RepoSnapshot>) {
    using json::field;
    return json::record<RepoSnapshot>(
        "RepoSnapshot", field("path", &RepoSnapshot::path),
        field("current_branch", &RepoSnapshot::current_branch), field("head", &RepoSnapshot::head),
        field("detached", &RepoSnapshot::detached), field("branches", &RepoSnapshot::branches),
        field("remote_branches", &RepoSnapshot::remote_branches), field("tags", &RepoSnapshot::tags),
        field("remotes", &RepoSnapshot::remotes), field("rows", &RepoSnapshot::rows),
        field("tag_rows", &RepoSnapshot::tag_rows), field("worktrees", &RepoSnapshot::worktrees));
}

}  // namespace morvik::git
