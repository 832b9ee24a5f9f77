// Timing the steps of a log page one by one.
#include "log_phases.hpp"

#include <benchmark/benchmark.h>
#include <git2.h>

#include <chrono>

#include "core/json_writer.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/graph_lanes.hpp"
#include "git/commits/shallow_commits.hpp"
#include "git/history/commit_log.hpp"
#include "git/history/history_order.hpp"
#include "git/history/history_order_cache.hpp"
#include "git/history/log_history.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the steps of a log page by hand on one repository handle, then calls log_page itself for
// comparison. A single stopwatch is shared by all the steps: each lap returns the time since the
// lap before and starts the next, so whatever stands between two laps is charged to the later one.
// A step that fails ends the measurement with its error, and the times taken so far are dropped.
class Stopwatch {
public:
    double lap() {
        auto now = Clock::now();
        double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        return ms;
    }

private:
    Clock::time_point last_ = Clock::now();
};

// The order stores parents as positions in its ids, while the lanes take object ids, so each
// position is looked up here; the timed lane loops include this cost.
std::vector<git_oid> parents_of(const git::HistoryOrder& order, std::uint32_t index) {
    std::vector<git_oid> parents;
    for (std::uint32_t parent : order.parents_of(index)) parents.push_back(order.ids[parent]);
    return parents;
}

}  // namespace

Result<LogPhases> measure_log_phases(const std::string& path, std::uint64_t skip, std::uint64_t limit) {
    LogPhases phases;
    // Done before the stopwatch exists, so that it counts towards no phase.
    git::forget_cached_histories();
    Stopwatch watch;
    auto repo = git::open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto graph = git::CommitGraph::open(repo->get());
    // Covers opening the repository as well as its commit-graph. Without a graph, the later steps
    // get a null pointer.
    phases.milliseconds.emplace_back("graph_ms", watch.lap());
    auto start = git::log_start_points(repo->get(), graph ? &*graph : nullptr);
    if (!start) return std::unexpected(start.error());
    auto shallow = git::read_shallow_commits(repo->get());
    if (!shallow) return std::unexpected(shallow.error());
    phases.milliseconds.emplace_back("start_ms", watch.lap());
    auto order = git::sort_history(repo->get(), start->pushes, graph ? &*graph : nullptr, *shallow);
    if (!order) return std::unexpected(order.error());
    phases.milliseconds.emplace_back("sort_ms", watch.lap());

    // With skip 500, limit 500 and 800 commits, taken is 800: 500 commits are passed and 300
    // become rows. With skip 1000, all 800 are passed and no row is left.
    std::uint64_t taken = std::min<std::uint64_t>(skip + limit, order->ids.size());
    git::GraphLanes lanes;
    for (std::uint32_t i = 0; i < taken && i < skip; ++i) lanes.pass(order->ids[i], parents_of(*order, i));
    phases.milliseconds.emplace_back("skipped_lanes_ms", watch.lap());
    // The same lanes object goes on from the skipped commits, so the rows start from the state
    // those left behind.
    for (std::uint32_t i = static_cast<std::uint32_t>(std::min(skip, taken)); i < taken; ++i) {
        auto commit = git::lookup_commit(repo->get(), order->ids[i]);
        if (!commit) return std::unexpected(commit.error());
        auto record = lanes.assign(order->ids[i], parents_of(*order, i));
        benchmark::DoNotOptimize(record);
    }
    phases.milliseconds.emplace_back("rows_ms", watch.lap());

    // This page puts the history in the cache; the lap after it is thrown away so its cost does
    // not reach the cached page.
    if (auto first = git::log_page(path, 0, limit, {}); !first) return std::unexpected(first.error());
    watch.lap();  // the history is cached from here on
    auto page = git::log_page(path, skip, limit, {});
    if (!page) return std::unexpected(page.error());
    double page_ms = watch.lap();
    auto reply = json::write_json(*page, json::Layout::Compact);
    benchmark::DoNotOptimize(reply);
    phases.milliseconds.emplace_back("json_ms", watch.lap());
    // Held back until now to keep the whole page last, after the single steps.
    phases.milliseconds.emplace_back("cached_page_ms", page_ms);
    return phases;
}

}  // namespace morvik::bench
