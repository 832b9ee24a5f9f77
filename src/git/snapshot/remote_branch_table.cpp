// The remote-branch table. Local rows come from the branches and their configured upstreams;
// remote-tracking branches that no local row shows become rows of their own; every row is then
// measured against a remote's default branch.
#include "git/snapshot/remote_branch_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/history/capped_walk.hpp"
#include "git/history/remote_holders.hpp"
#include "git/history/shared_ahead_behind.hpp"
#include "git/history/unpublished_commits.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/configured_upstreams.hpp"
#include "git/references/current_head.hpp"
#include "git/references/default_branch.hpp"
#include "git/references/remote_config.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

std::string error_text(int rc) {
    return take_git_error(rc).text();
}

// One remote-tracking branch, split into its remote and the branch name on that remote.
struct RemoteBranch {
    std::string remote;
    std::string branch;
    std::string full;  // "{remote}/{branch}"
    git_oid commit;
};

// What every row is built from, read once per table.
struct TableInput {
    git_repository* repo = nullptr;
    const ReferenceList* refs = nullptr;  // read once by the caller, or none
    const RepoRemoteChecks* checks = nullptr;
    std::vector<RemoteRow> remotes;
    std::map<std::string, std::string> worktrees;                      // branch to another worktree's folder
    std::vector<RemoteBranch> remote_branches;                         // in the iterator's order
    std::unordered_map<std::string, std::size_t> remote_branch_index;  // by full name, the first
    std::vector<git_oid> remote_commits;
    std::optional<HeadBranch> head;
    const BranchUpstreams* upstreams = nullptr;
    std::unordered_set<std::string> tracked;  // upstreams some local branch has
    std::unordered_set<std::string> shown;    // remote-tracking branches a local row shows
    // Every local branch explored against every remote commit at once; none without remote commits.
    std::optional<UnpublishedCommits> unpublished;
    std::optional<CappedReach> reach;  // without remote commits, every branch's count on the shared nodes
    SharedAheadBehind* distances = nullptr;  // on the commit nodes every exploration shares
    const AnswerCache* cached = nullptr;     // answers of earlier calls, or none
    AnswerCache::HiddenSet remote_set;       // the remote commits among the cached sets
    AnswerCache::TipList remote_list;        // and as a list, in the order of remote_branches
    // Rows to measure against their base, all rows of one base in one exploration at the end.
    struct PendingBase {
        std::size_t row;  // index among the local rows, then the remote-only ones
        git_oid start;
        git_oid base_commit;
    };
    std::vector<PendingBase> pending_bases;
    // Rows ahead of their upstream whose every commit some remote branch holds: which ones hold
    // it, from one exploration for all such rows once the local rows are read.
    struct PendingHolders {
        std::size_t row;
        git_oid commit;
        std::optional<std::string> upstream;
    };
    std::vector<PendingHolders> pending_holders;
};

// A cached answer about `tip` holds while the tip is there: one cached before its object went (a
// prune) is not what a walk gives now.
bool cached_answer_applies(const TableInput& in, const git_oid& tip) {
    return in.cached && in.distances->nodes().present(tip);
}

// An answer worked out while some commit could not be read may change once it arrives.
bool may_keep(const TableInput& in) {
    return in.cached && !in.distances->nodes().met_unreadable();
}

// The remotes that have an address, as remote_names lists them.
std::vector<RemoteRow> read_remotes(git_repository* repo, const RepoRemoteChecks* checks,
                                    const BranchUpstreams& upstreams) {
    std::vector<std::string> valid;
    for (auto& name : upstreams.remote_names())
        if (is_valid_utf8(name)) valid.push_back(std::move(name));
    std::vector<RemoteRow> rows;
    for (auto& name : valid) {
        rows.push_back({name, default_branch_of(repo, name), checked_at_of(checks, name)});
    }
    return rows;
}

// The remote a remote-tracking name belongs to: the longest remote name followed by "/" and at
// least one more character, so that origin/mirror/x belongs to a remote "origin/mirror".
const RemoteRow* remote_of(std::string_view name, const std::vector<RemoteRow>& remotes) {
    const RemoteRow* found = nullptr;
    for (const auto& remote : remotes) {
        const auto& r = remote.name;
        bool fits = name.size() > r.size() + 1 && name.starts_with(r) && name[r.size()] == '/';
        if (fits && (!found || r.size() > found->name.size())) found = &remote;
    }
    return found;
}

Status read_remote_branches(TableInput& in) {
    return for_each_branch(in.repo, in.refs, GIT_BRANCH_REMOTE, {}, [&](git_reference* ref) -> Status {
        auto name = readable_branch_name(ref);
        if (!name || name->ends_with("/HEAD")) return {};
        const RemoteRow* remote = remote_of(*name, in.remotes);
        const git_oid* commit = git_reference_target(ref);
        if (!remote || !commit) return {};
        in.remote_branch_index.try_emplace(*name, in.remote_branches.size());
        in.remote_branches.push_back({remote->name, name->substr(remote->name.size() + 1), *name, *commit});
        in.remote_commits.push_back(*commit);
        return {};
    });
}

// One exploration for the unpublished work of every local branch.
Status explore_unpublished(TableInput& in) {
    std::vector<git_oid> local_tips;
    auto listed = for_each_branch(in.repo, in.refs, GIT_BRANCH_LOCAL, {}, [&](git_reference* ref) -> Status {
        if (const git_oid* commit = git_reference_target(ref)) local_tips.push_back(*commit);
        return {};
    });
    if (!listed) return fail(listed.error());
    in.unpublished = UnpublishedCommits::explore(in.distances->nodes(), local_tips, in.remote_commits);
    return {};
}

Status read_tracked_names(TableInput& in) {
    return for_each_branch(in.repo, in.refs, GIT_BRANCH_LOCAL, {}, [&](git_reference* ref) -> Status {
        const auto& upstream = in.upstreams->found_upstream_of(ref);
        if (!upstream) return {};
        if (auto name = readable_branch_name_of(upstream->name)) in.tracked.insert(std::move(*name));
        return {};
    });
}

// Commits a walk from `start` yields with the hidden commits and their history left out, up to
// the cap. An item counts even when the walk reports it as an error.
Result<std::uint64_t> count_walk(git_repository* repo, const git_oid& start,
                                 std::span<const git_oid> hidden) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(error_text(rc));
    Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), &start); rc < 0) return fail(error_text(rc));
    for (const auto& oid : hidden)
        if (int rc = git_revwalk_hide(walk.get(), &oid); rc < 0) return fail(error_text(rc));
    std::uint64_t count = 0;
    git_oid next;
    while (count < walk_count_cap && git_revwalk_next(&next, walk.get()) != GIT_ITEROVER) ++count;
    git_error_clear();
    return count;
}

std::optional<git_oid> commit_of(git_repository* repo, const std::string& refname) {
    git_oid oid;
    if (git_reference_name_to_id(&oid, repo, refname.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return oid;
}

// The commit of "refs/remotes/{name}", from the remote branches read already where they hold it.
std::optional<git_oid> remote_commit_of(const TableInput& in, const std::string& name) {
    if (auto found = in.remote_branch_index.find(name); found != in.remote_branch_index.end())
        return in.remote_branches[found->second].commit;
    return commit_of(in.repo, "refs/remotes/" + name);
}

struct Upstream {
    std::optional<std::string> remote;  // the configured remote, when there is an upstream
    std::optional<std::string> name;    // "{remote}/{branch}"
    UpstreamState state = UpstreamState::None;
};

// The upstream as configured: a local upstream (remote ".") counts as none.
Upstream configured_upstream(const TableInput& in, const std::string& branch) {
    const UpstreamSetting* configured = in.upstreams->configured(branch);
    if (!configured) return {};
    const auto& [remote, merge] = *configured;
    if (!remote || !merge || *remote == ".") return {};
    std::string_view rest = *merge;
    if (rest.starts_with("refs/heads/")) rest.remove_prefix(std::string_view("refs/heads/").size());
    Upstream up{remote, fmt::format("{}/{}", *remote, rest), UpstreamState::RemoteMissing};
    bool known =
        std::any_of(in.remotes.begin(), in.remotes.end(), [&](const auto& r) { return r.name == *remote; });
    if (known) up.state = remote_commit_of(in, *up.name) ? UpstreamState::Tracked : UpstreamState::Gone;
    return up;
}

const RemoteBranch* remote_branch_named(const TableInput& in, const std::string& full) {
    auto found = in.remote_branch_index.find(full);
    return found != in.remote_branch_index.end() ? &in.remote_branches[found->second] : nullptr;
}

const RemoteRow* remote_row_named(const TableInput& in, const std::string& name) {
    for (const auto& row : in.remotes)
        if (row.name == name) return &row;
    return nullptr;
}

std::vector<RemoteCell> local_cells(TableInput& in, const Upstream& up, const std::string& branch,
                                    const git_oid& commit) {
    std::vector<RemoteCell> cells;
    bool has_upstream_cell = up.state == UpstreamState::Tracked || up.state == UpstreamState::Gone;
    for (const auto& remote : in.remotes) {
        RemoteCell cell;
        if (has_upstream_cell && remote.name == *up.remote) {
            cell.state = up.state == UpstreamState::Tracked ? CellState::Tracked : CellState::Gone;
            cell.ref_name = up.name;
            in.shown.insert(*up.name);
        } else if (auto same = fmt::format("{}/{}", remote.name, branch); !in.tracked.contains(same)) {
            if (const RemoteBranch* namesake = remote_branch_named(in, same)) {
                cell.state = CellState::Namesake;
                cell.ref_name = same;
                auto distance = in.distances->between(commit, namesake->commit).value_or(AheadBehind{});
                cell.ahead = distance.ahead;
                cell.behind = distance.behind;
                in.shown.insert(same);
            }
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

// The base a local row is measured against: the upstream remote's default branch, else that of
// the first namesake's remote, else that of "origin" (or of the first remote).
std::optional<std::string> local_base_candidate(const TableInput& in, const Upstream& up,
                                                const std::vector<RemoteCell>& cells) {
    if (up.state == UpstreamState::Tracked || up.state == UpstreamState::Gone)
        if (const RemoteRow* remote = remote_row_named(in, *up.remote); remote && remote->default_branch)
            return remote->default_branch;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].state == CellState::Namesake) {
            if (in.remotes[i].default_branch) return in.remotes[i].default_branch;
            break;
        }
    if (in.remotes.empty()) return std::nullopt;
    const RemoteRow* origin = remote_row_named(in, "origin");
    return (origin ? *origin : in.remotes.front()).default_branch;
}

// Sets base and leaves the row for measure_bases, which sets contained_in and not_in_base. A row
// of the default branch itself has no base.
void plan_base(TableInput& in, std::size_t index, RemoteBranchRow& row,
               const std::optional<std::string>& candidate, const std::optional<std::string>& upstream,
               const git_oid& start) {
    if (!candidate || candidate == upstream) return;
    for (const auto& cell : row.cells)
        if (cell.ref_name == candidate) return;
    auto base_commit = remote_commit_of(in, *candidate);
    if (!base_commit) return;
    row.base = candidate;
    in.pending_bases.push_back({index, start, *base_commit});
}

// The commits of each row not in its base, as a walk from the row's commit hiding the base's
// counts them up to the cap: one exploration for all rows of one base commit.
void measure_bases(TableInput& in, std::vector<RemoteBranchRow>& rows) {
    std::map<std::string, std::vector<const TableInput::PendingBase*>> by_base;
    for (const auto& pending : in.pending_bases) by_base[oid_text(pending.base_commit)].push_back(&pending);
    for (const auto& [base, all] : by_base) {
        std::span<const git_oid> hidden(&all.front()->base_commit, 1);
        AnswerCache::HiddenSet set = in.cached ? in.cached->hidden_set(hidden) : AnswerCache::HiddenSet{};
        bool base_there = in.cached && in.distances->nodes().present(hidden.front());
        std::vector<const TableInput::PendingBase*> group;  // the rows no earlier call measured
        for (const auto* pending : all) {
            auto known = base_there && cached_answer_applies(in, pending->start)
                             ? in.cached->capped_count(pending->start, set, walk_count_cap)
                             : std::nullopt;
            if (known)
                rows[pending->row].not_in_base = *known;
            else
                group.push_back(pending);
        }
        if (!group.empty()) {
            std::vector<git_oid> starts;
            for (const auto* pending : group) starts.push_back(pending->start);
            auto explored = UnpublishedCommits::explore(in.distances->nodes(), starts, hidden);
            for (const auto* pending : group) {
                auto count = explored.count_from(pending->start, walk_count_cap);
                rows[pending->row].not_in_base = count;
                if (may_keep(in)) in.cached->cache_capped_count(pending->start, set, walk_count_cap, count);
            }
        }
        for (const auto* pending : all)
            if (rows[pending->row].not_in_base == 0)
                rows[pending->row].contained_in = rows[pending->row].base;
    }
}

// Remote-tracking branches other than the upstream whose commit is the branch's or descends from
// it, in the order they were read: the holders of each row's commit cached from an earlier call
// against the same remote commits (read once, since another call may drop them meanwhile), or
// found by one exploration for the rows without them.
void fill_holders(const TableInput& in, std::vector<RemoteBranchRow>& rows) {
    if (in.pending_holders.empty()) return;
    const std::size_t words = (in.remote_branches.size() + 63) / 64;
    std::vector<std::optional<std::vector<std::uint64_t>>> holders(in.pending_holders.size());
    std::vector<git_oid> asked;
    for (std::size_t p = 0; p < in.pending_holders.size(); ++p) {
        const git_oid& commit = in.pending_holders[p].commit;
        if (cached_answer_applies(in, commit)) holders[p] = in.cached->holders(commit, in.remote_list);
        if (holders[p] && holders[p]->size() != words) holders[p].reset();
        if (!holders[p]) asked.push_back(commit);
    }
    std::optional<RemoteHolders> explored;
    if (!asked.empty()) explored = RemoteHolders::explore(in.distances->nodes(), asked, in.remote_commits);
    for (std::size_t p = 0; p < in.pending_holders.size(); ++p) {
        const auto& pending = in.pending_holders[p];
        if (!holders[p]) {
            holders[p] = explored->holders_of(pending.commit);
            if (may_keep(in)) in.cached->cache_holders(pending.commit, in.remote_list, *holders[p]);
        }
        const std::vector<std::uint64_t>& bits = *holders[p];
        auto& held_by = rows[pending.row].local->held_by;
        for (std::size_t i = 0; i < in.remote_branches.size(); ++i) {
            const RemoteBranch& rb = in.remote_branches[i];
            bool held = bits[i / 64] >> (i % 64) & 1;
            if (rb.full != pending.upstream && held) held_by.push_back(rb.full);
        }
    }
}

// Without remote commits a branch's count is every commit it reaches, at least as many as its
// level in the commit-graph (the commits of its longest line down to a root).
bool reaches_the_cap(TableInput& in, const git_oid& tip) {
    CommitNodes& nodes = in.distances->nodes();
    std::uint32_t node = nodes.node_of(tip);
    return nodes.read(node) && nodes.level(node) >= walk_count_cap;
}

// The commits of a local tip on no remote-tracking branch, up to the cap: cached from an earlier
// call, else from the one exploration of every local branch, made when a count is first missing.
// Without remote commits a walk per branch hides nothing and stops at the cap, which the
// exploration could not.
Result<std::uint64_t> count_unpublished(TableInput& in, const git_oid& tip) {
    if (cached_answer_applies(in, tip))
        if (auto known = in.cached->capped_count(tip, in.remote_set, walk_count_cap)) return *known;
    Result<std::uint64_t> count = walk_count_cap;
    if (!in.remote_commits.empty()) {
        if (!in.unpublished)
            if (auto explored = explore_unpublished(in); !explored) return fail(explored.error());
        count = in.unpublished->count_from(tip, walk_count_cap);
    } else if (!reaches_the_cap(in, tip)) {
        if (!in.reach) in.reach.emplace(in.distances->nodes());
        auto reached = in.reach->count(tip, walk_count_cap);
        count = reached ? Result<std::uint64_t>{*reached} : count_walk(in.repo, tip, in.remote_commits);
    }
    if (count && may_keep(in)) in.cached->cache_capped_count(tip, in.remote_set, walk_count_cap, *count);
    return count;
}

Status fill_publishing(TableInput& in, BranchRow& local, const git_oid& commit, bool distance_known,
                       std::size_t index) {
    bool count = local.upstream_state == UpstreamState::None ||
                 (local.upstream_state == UpstreamState::Tracked && distance_known && local.ahead >= 1);
    if (!count) return {};
    auto unpublished = count_unpublished(in, commit);
    if (!unpublished) return fail(unpublished.error());
    local.unpublished = *unpublished;
    if (*unpublished == 0 && local.ahead >= 1) in.pending_holders.push_back({index, commit, local.upstream});
    return {};
}

Result<RemoteBranchRow> local_row(TableInput& in, git_reference* ref, const std::string& name,
                                  const git_oid& commit, std::size_t index) {
    BranchRow local;
    local.is_head = in.head->is(ref);
    Upstream up = configured_upstream(in, name);
    local.upstream = up.name;
    local.upstream_state = up.state;
    bool distance_known = false;
    if (up.state == UpstreamState::Tracked)
        if (auto upstream_commit = remote_commit_of(in, *up.name))
            if (auto distance = in.distances->between(commit, *upstream_commit)) {
                local.ahead = distance->ahead;
                local.behind = distance->behind;
                distance_known = true;
            }
    if (auto filled = fill_publishing(in, local, commit, distance_known, index); !filled)
        return fail(filled.error());
    if (auto folder = in.worktrees.find(name); folder != in.worktrees.end()) local.worktree = folder->second;

    RemoteBranchRow row{name, std::nullopt, local_cells(in, up, name, commit), std::nullopt, std::nullopt, 0};
    plan_base(in, index, row, local_base_candidate(in, up, row.cells), up.name, commit);
    row.local = std::move(local);
    return row;
}

Result<std::vector<RemoteBranchRow>> local_rows(TableInput& in) {
    if (auto read = read_tracked_names(in); !read) return fail(read.error());
    std::vector<RemoteBranchRow> rows;
    auto listed = for_each_branch(in.repo, in.refs, GIT_BRANCH_LOCAL, {}, [&](git_reference* ref) -> Status {
        auto name = readable_branch_name(ref);
        const git_oid* commit = git_reference_target(ref);
        if (!name || !commit) return {};
        auto row = local_row(in, ref, *name, *commit, rows.size());
        if (!row) return fail(row.error());
        rows.push_back(std::move(*row));
        return {};
    });
    if (!listed) return fail(listed.error());
    return rows;
}

// Remote-tracking branches no local row shows, one row per branch name; the full name is the key
// when a local branch has that name, so the local row keeps it.
std::vector<RemoteBranchRow> remote_only_rows(TableInput& in, const std::vector<RemoteBranchRow>& locals) {
    std::unordered_set<std::string> local_names;
    for (const auto& row : locals) local_names.insert(row.name);
    std::map<std::string, std::vector<const RemoteBranch*>> groups;
    for (const auto& rb : in.remote_branches)
        if (!in.shown.contains(rb.full))
            groups[local_names.contains(rb.branch) ? rb.full : rb.branch].push_back(&rb);

    std::vector<RemoteBranchRow> rows;
    for (const auto& [key, group] : groups) {
        RemoteBranchRow row{key, std::nullopt, {}, std::nullopt, std::nullopt, 0};
        for (const auto& remote : in.remotes) {
            RemoteCell cell;
            auto held =
                std::find_if(group.begin(), group.end(), [&](auto* rb) { return rb->remote == remote.name; });
            if (held != group.end()) {
                cell.state = CellState::Present;
                cell.ref_name = (*held)->full;
            }
            row.cells.push_back(std::move(cell));
        }
        const RemoteBranch& first = *group.front();
        const RemoteRow* remote = remote_row_named(in, first.remote);
        plan_base(in, locals.size() + rows.size(), row, remote->default_branch, std::nullopt, first.commit);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A cell's branch is deleted on the server when the remote's last check found it missing and the
// remote-tracking branch still points where it pointed then; a fetch that moves it ends that.
void mark_deleted_on_server(const TableInput& in, std::vector<RemoteBranchRow>& rows) {
    if (!in.checks) return;
    for (auto& row : rows)
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            auto& cell = row.cells[i];
            const std::string* recorded = recorded_as_missing(in.checks, in.remotes[i].name, cell);
            if (!recorded) continue;
            auto now = commit_of(in.repo, "refs/remotes/" + *cell.ref_name);
            cell.deleted_on_server = now && oid_text(*now) == *recorded;
        }
}

}  // namespace

const std::string* recorded_as_missing(const RepoRemoteChecks* checks, const std::string& remote,
                                       const RemoteCell& cell) {
    const RemoteCheck* check = check_of(checks, remote);
    if (!check || !cell.ref_name) return nullptr;
    auto recorded = check->missing.find(cell.ref_name->substr(remote.size() + 1));
    return recorded == check->missing.end() ? nullptr : &recorded->second;
}

Result<RemoteBranchTable> remote_branch_table(git_repository* repo, const RepoRemoteChecks* checks) {
    CommitNodes nodes(repo);
    SharedAheadBehind distances(nodes);
    auto upstreams = BranchUpstreams::read(repo);
    if (!upstreams) return fail(upstreams.error());
    auto table = remote_branch_table(repo, checks, distances, *upstreams);
    std::move(nodes).cache_read_commits();
    return table;
}

Result<RemoteBranchTable> remote_branch_table(git_repository* repo, const RepoRemoteChecks* checks,
                                              SharedAheadBehind& distances, const BranchUpstreams& upstreams,
                                              const std::map<std::string, std::string>* other_worktrees,
                                              const ReferenceList* refs) {
    TableInput in;
    in.upstreams = &upstreams;
    in.repo = repo;
    in.refs = refs;
    in.checks = checks;
    in.distances = &distances;
    in.head.emplace(repo);
    in.remotes = read_remotes(repo, checks, upstreams);
    if (other_worktrees)
        in.worktrees = *other_worktrees;
    else if (const char* folder = git_repository_workdir(repo); folder && !git_repository_is_bare(repo))
        in.worktrees = git::branches_in_other_worktrees(folder);
    if (auto read = read_remote_branches(in); !read) return fail(read.error());
    in.cached = distances.cached();
    // Answers cached against a remote commit that is gone are not this history's.
    if (in.cached && !std::ranges::all_of(in.remote_commits,
                                          [&](const git_oid& c) { return distances.nodes().present(c); }))
        in.cached = nullptr;
    if (in.cached) {
        in.remote_set = in.cached->hidden_set(in.remote_commits);
        in.remote_list = in.cached->tip_list(in.remote_commits);
    }

    auto rows = local_rows(in);
    if (!rows) return fail(rows.error());
    fill_holders(in, *rows);
    auto remote_only = remote_only_rows(in, *rows);
    std::move(remote_only.begin(), remote_only.end(), std::back_inserter(*rows));
    measure_bases(in, *rows);
    mark_deleted_on_server(in, *rows);
    std::stable_sort(rows->begin(), rows->end(),
                     [](const auto& a, const auto& b) { return a.name < b.name; });
    return RemoteBranchTable{std::move(in.remotes), std::move(*rows)};
}

}  // namespace morvik::git
