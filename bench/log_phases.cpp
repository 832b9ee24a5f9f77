// Timing the steps of a log page one by one.
#include "log_phases.hpp"

#include <benchmark/benchmark.h>
#include <git2.h>

#include <chrono>

#include "core/json_writer.hpp"
#include "git/commit_graph.hpp"
#include "git/commit_log.hpp"
#include "git/git_error.hpp"
#include "git/graph_lanes.hpp"
#include "git/handles.hpp"
#include "git/lookup_commit.hpp"
#include "git/open_repo.hpp"
#include "git/reference_iteration.hpp"

namespace morvik::bench {
namespace {

using Clock = std::chrono::steady_clock;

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

struct Taken {
    git_oid id;
    std::vector<git_oid> parents;
};

}  // namespace

Result<LogPhases> measure_log_phases(const std::string& path, std::uint64_t skip, std::uint64_t limit) {
    LogPhases phases;
    Stopwatch watch;
    auto repo = git::open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo->get()); rc < 0) return fail(git::take_git_error(rc).text());
    git::Revwalk walk{raw};
    git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    auto pushed = git::for_each_reference(repo->get(), [&](git_reference* ref) -> Status {
        if (git_reference_type(ref) == GIT_REFERENCE_SYMBOLIC) return {};
        if (auto id = git::peeled_commit_id(ref)) git_revwalk_push(walk.get(), &*id);
        return {};
    });
    if (!pushed) return std::unexpected(pushed.error());
    phases.milliseconds.emplace_back("start_ms", watch.lap());

    std::vector<Taken> taken;
    git_oid id;
    if (git_revwalk_next(&id, walk.get()) == 0) taken.push_back({id, {}});
    phases.milliseconds.emplace_back("first_ms", watch.lap());
    while (taken.size() < skip + limit && git_revwalk_next(&id, walk.get()) == 0) taken.push_back({id, {}});
    phases.milliseconds.emplace_back("walk_ms", watch.lap());

    // Skipped commits need only their parents: from the commit-graph when it holds them.
    auto graph = git::CommitGraph::open(repo->get());
    auto read_parents = [&](Taken& t) -> Status {
        if (graph && graph->parents(t.id, t.parents)) return {};
        auto commit = git::lookup_commit(repo->get(), t.id);
        if (!commit) return std::unexpected(commit.error());
        t.parents = git::parent_ids(commit->get());
        return {};
    };
    for (std::size_t i = 0; i < taken.size() && i < skip; ++i)
        if (auto read = read_parents(taken[i]); !read) return std::unexpected(read.error());
    phases.milliseconds.emplace_back("parents_ms", watch.lap());
    for (std::size_t i = skip; i < taken.size(); ++i) {
        auto commit = git::lookup_commit(repo->get(), taken[i].id);
        if (!commit) return std::unexpected(commit.error());
        taken[i].parents = git::parent_ids(commit->get());
    }
    phases.milliseconds.emplace_back("lookup_ms", watch.lap());

    git::GraphLanes lanes;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i < skip)
            lanes.pass(taken[i].id, taken[i].parents);
        else {
            auto record = lanes.assign(taken[i].id, taken[i].parents);
            benchmark::DoNotOptimize(record);
        }
    }
    phases.milliseconds.emplace_back("lanes_ms", watch.lap());

    auto page = git::log_page(path, skip, limit, {});
    if (!page) return std::unexpected(page.error());
    double page_ms = watch.lap();
    auto reply = json::write_json(*page, json::Layout::Compact);
    benchmark::DoNotOptimize(reply);
    phases.milliseconds.emplace_back("json_ms", watch.lap());
    phases.milliseconds.emplace_back("page_ms", page_ms);
    return phases;
}

}  // namespace morvik::bench
