// The remote-branch table: every branch name lined up against every remote, with the state of
// each remote's copy, the upstream, unpublished work and the distance from the remote's default
// branch.
#pragma once

#include <git2.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/history/shared_ahead_behind.hpp"
#include "git/references/configured_upstreams.hpp"
#include "git/references/remote_check.hpp"

namespace morvik::git {

// Walks that count commits stop here.
inline constexpr std::uint64_t walk_count_cap = 1000;

struct RemoteRow {
    std::string name;
    std::optional<std::string> default_branch;  // default_branch_of
    std::optional<std::int64_t> checked_at;     // of the remote's last check; none when never checked
    friend bool operator==(const RemoteRow&, const RemoteRow&) = default;
};

enum class UpstreamState { None, Tracked, Gone, RemoteMissing };

// The local part of a row.
struct BranchRow {
    bool is_head = false;
    std::optional<std::string> upstream;  // "{remote}/{branch}" as configured
    UpstreamState upstream_state = UpstreamState::None;
    std::uint64_t ahead = 0;  // against the upstream; 0 unless tracked
    std::uint64_t behind = 0;
    std::optional<std::uint64_t> unpublished;  // commits on no remote-tracking branch, capped
    std::vector<std::string> held_by;          // other remote branches holding the work ahead
    std::optional<std::string> worktree;       // another worktree that has the branch checked out
    friend bool operator==(const BranchRow&, const BranchRow&) = default;
};

enum class CellState { Tracked, Gone, Namesake, Present, None };

struct RemoteCell {
    CellState state = CellState::None;
    std::optional<std::string> ref_name;  // the remote-tracking branch; none for "none"
    bool deleted_on_server = false;
    std::uint64_t ahead = 0;  // namesake only
    std::uint64_t behind = 0;
    friend bool operator==(const RemoteCell&, const RemoteCell&) = default;
};

struct RemoteBranchRow {
    std::string name;
    std::optional<BranchRow> local;  // none for a branch only remotes have
    std::vector<RemoteCell> cells;   // one per remote, in remote order
    std::optional<std::string> contained_in;
    std::optional<std::string> base;
    std::uint64_t not_in_base = 0;
    friend bool operator==(const RemoteBranchRow&, const RemoteBranchRow&) = default;
};

struct RemoteBranchTable {
    std::vector<RemoteRow> remotes;     // by name
    std::vector<RemoteBranchRow> rows;  // by name, a local row before a remote-only one of that name
};

// The commit id the last check of `remote` recorded for the cell's branch when it found it gone
// from the server; none when it did not. The cell is deleted on the server while its
// remote-tracking branch still points there.
const std::string* recorded_as_missing(const RepoRemoteChecks* checks, const std::string& remote,
                                       const RemoteCell& cell);

// `checks`: the repository's last remote checks, or none. Error: libgit2's error text when the
// remotes, the branches or the configuration cannot be read or a walk fails.
Result<RemoteBranchTable> remote_branch_table(git_repository* repo, const RepoRemoteChecks* checks);

// The same with the distances (and their commit nodes) and the upstreams of a caller that
// measures more branches, the branches checked out in other worktrees when it listed them, and
// the references when it read them.
Result<RemoteBranchTable> remote_branch_table(
    git_repository* repo, const RepoRemoteChecks* checks, SharedAheadBehind& distances,
    const BranchUpstreams& upstreams, const std::map<std::string, std::string>* other_worktrees = nullptr,
    const ReferenceList* refs = nullptr);

constexpr auto json_shape(json::Tag<RemoteRow>) {
    using json::field;
    return json::record<RemoteRow>("RemoteRow", field("name", &RemoteRow::name),
                                   field("default_branch", &RemoteRow::default_branch),
                                   field("checked_at", &RemoteRow::checked_at));
}

constexpr auto json_shape(json::Tag<UpstreamState>) {
    return json::choices<UpstreamState>("UpstreamState", {{"none", UpstreamState::None},
                                                          {"tracked", UpstreamState::Tracked},
                                                          {"gone", UpstreamState::Gone},
                                                          {"remote_missing", UpstreamState::RemoteMissing}});
}

constexpr auto json_shape(json::Tag<BranchRow>) {
    using json::field;
    return json::record<BranchRow>(
        "BranchRow", field("is_head", &BranchRow::is_head), field("upstream", &BranchRow::upstream),
        field("upstream_state", &BranchRow::upstream_state), field("ahead", &BranchRow::ahead),
        field("behind", &BranchRow::behind), field("unpublished", &BranchRow::unpublished),
        field("held_by", &BranchRow::held_by), field("worktree", &BranchRow::worktree));
}

constexpr auto json_shape(json::Tag<CellState>) {
    return json::choices<CellState>("CellState", {{"tracked", CellState::Tracked},
                                                  {"gone", CellState::Gone},
                                                  {"namesake", CellState::Namesake},
                                                  {"present", CellState::Present},
                                                  {"none", CellState::None}});
}

constexpr auto json_shape(json::Tag<RemoteCell>) {
    using json::field;
    return json::record<RemoteCell>("RemoteCell", field("state", &RemoteCell::state),
                                    field("ref_name", &RemoteCell::ref_name),
                                    field("deleted_on_server", &RemoteCell::deleted_on_server),
                                    field("ahead", &RemoteCell::ahead), field("behind", &RemoteCell::behind));
}

constexpr auto json_shape(json::Tag<RemoteBranchRow>) {
    using json::field;
    return json::record<RemoteBranchRow>(
        "RemoteBranchRow", field("name", &RemoteBranchRow::name), field("local", &RemoteBranchRow::local),
        field("cells", &RemoteBranchRow::cells), field("contained_in", &RemoteBranchRow::contained_in),
        field("base", &RemoteBranchRow::base), field("not_in_base", &RemoteBranchRow::not_in_base));
}

}  // namespace morvik::git
