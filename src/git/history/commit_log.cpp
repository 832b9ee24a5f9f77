// Log pages: the walk from every branch, remote branch and tag, its labels, its lanes and rows.
#include "git/history/commit_log.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "git/base/commit_texts.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/cache/cached_repository.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/graph_lanes.hpp"
#include "git/history/log_history.hpp"
#include "git/history/start_point_cache.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

LogRow make_row(git_commit* commit, std::span<const git_oid> parents, const LabelMap& labels,
                LaneRecord lanes) {
    LogRow row;
    row.id = oid_text(*git_commit_id(commit));
    row.short_id = short_id_of(row.id);
    row.summary = commit_summary_text(commit);
    const git_signature* author = git_commit_author(commit);
    row.author = text_or_empty(author->name);
    row.time = author->when.time;
    row.parents.reserve(parents.size());
    for (const git_oid& parent : parents) row.parents.push_back(oid_text(parent));
    if (auto found = labels.find(*git_commit_id(commit)); found != labels.end()) {
        row.refs = found->second;
        if (row.refs.size() > 1) sort_labels(row.refs);
    }
    row.lane = lanes.lane;
    row.incoming = std::move(lanes.incoming);
    row.outgoing = std::move(lanes.outgoing);
    row.through = std::move(lanes.through);
    return row;
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

std::vector<git_oid> parent_ids_of(const HistoryOrder& order, std::uint32_t index) {
    std::vector<git_oid> parents;
    for (std::uint32_t parent : order.parents_of(index)) parents.push_back(order.ids[parent]);
    return parents;
}

// Lanes depend only on the commits before a row, so one pass in walk order assigns them, skips
// the first `skip` commits and builds the rows of the rest; only those rows are looked up. The
// parents come from the sorted history, so a shallow clone's cut commits have none, as git shows.
Result<LogPage> unfiltered_page(git_repository* repo, const HistoryOrder& order, const LabelMap& labels,
                                std::uint64_t skip, std::uint64_t target) {
    LogPage page;
    GraphLanes lanes;
    std::uint64_t taken = std::min<std::uint64_t>(target, order.ids.size());
    for (std::uint32_t i = 0; i < taken; ++i) {
        std::vector<git_oid> parents = parent_ids_of(order, i);
        if (i < skip) {
            lanes.pass(order.ids[i], parents);
            continue;
        }
        auto commit = lookup_commit(repo, order.ids[i]);
        if (!commit) return std::unexpected(commit.error());
        LaneRecord record = lanes.assign(order.ids[i], parents);
        page.rows.push_back(make_row(commit->get(), parents, labels, std::move(record)));
    }
    page.has_more = order.ids.size() > target;
    page.lane_count = lanes.slot_count();
    page.total = order.ids.size();
    return page;
}

// Matching commits only, counted by `skip` and `limit`, without lanes.
// A filter that matches little reads every commit of the history: the walk looks at its stop
// every few hundred commits, so that a replaced filter does not hold its place to the end.
Result<LogPage> filtered_page(git_repository* repo, const HistoryOrder& order, const LabelMap& labels,
                              std::uint64_t skip, std::uint64_t target, const LogFilter& filter,
                              const std::stop_token& stop) {
    constexpr std::uint32_t stop_check_every = 256;
    LogFilterMatch match{filter};
    LogPage page;
    std::uint64_t matched = 0;
    for (std::uint32_t i = 0; i < order.ids.size(); ++i) {
        if (i % stop_check_every == 0 && stop.stop_requested()) return fail(walk_given_up_text);
        auto commit = lookup_commit(repo, order.ids[i]);
        if (!commit) return std::unexpected(commit.error());
        if (!match.matches(commit->get())) continue;
        if (matched == target) {
            page.has_more = true;
            break;
        }
        if (matched++ < skip) continue;
        page.rows.push_back(make_row(commit->get(), parent_ids_of(order, i), labels, {}));
    }
    page.lane_count = page.rows.empty() ? 0 : 1;
    return page;
}

}  // namespace

Result<LogPage> log_page(const std::string& path, std::uint64_t skip, std::uint64_t limit,
                         const LogFilter& filter, std::stop_token stop) {
    auto repo = CachedRepository::open(path);
    if (!repo) return std::unexpected(repo.error());
    std::optional<CommitGraph> graph = CommitGraph::open(repo->get());
    auto start = cached_log_start_points(repo->get(), graph ? &*graph : nullptr);
    if (!start) return std::unexpected(start.error());
    const LogStartPoints& points = **start;
    auto order = sorted_history(repo->get(), points.pushes);
    if (!order) return std::unexpected(order.error());
    std::uint64_t target = saturating_sum(skip, limit);
    if (log_filter_is_empty(filter))
        return unfiltered_page(repo->get(), **order, points.labels, skip, target);
    return filtered_page(repo->get(), **order, points.labels, skip, target, filter, stop);
}

}  // namespace morvik::git
