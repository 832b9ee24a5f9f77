// 52,000 references on a generated fresh clone (git's commit-graph): opening the repository beside
// `git for-each-ref` plus `git worktree list`, and a later log page beside `git log --all` of the
// same page, with the start points cached between pages and read afresh on each.
//
//     morvik_many_refs_bench [--repos=FOLDER] [--commits=2000000] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_environment.hpp"
#include "core/json_writer.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/history/commit_log.hpp"
#include "git/history/start_point_cache.hpp"
#include "git/snapshot/snapshot.hpp"
#include "git/snapshot/snapshot_cache.hpp"
#include "history_repos.hpp"
#include "run_quietly.hpp"

namespace fs = std::filesystem;

namespace morvik::bench {
namespace {

constexpr std::uint64_t page_rows = 500;
constexpr std::uint64_t later_skip = 500;

struct Options {
    fs::path repos = "bench-repos";
    std::uint64_t commits = 2'000'000;
};

Options read_options(int& argc, char** argv) {
    Options options;
    int passed_on = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.starts_with("--repos="))
            options.repos = a.substr(8);
        else if (a.starts_with("--commits="))
            options.commits = std::stoull(a.substr(10));
        else
            argv[passed_on++] = argv[i];
    }
    argc = passed_on;
    return options;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The fresh clone with git's graph, linked (its files are replaced, never written), and 26,000
// branches, 20,000 tags and 6,000 remote-tracking branches on main's last 52,000 commits, packed as
// a clone or `git gc` leaves them; the folders made to look settled, as a repository in use is.
fs::path ensure_many_refs(const Options& options) {
    fs::path base =
        ensure_bench_repo(options.repos, Shape::FreshClone, options.commits, GraphForm::Default).path;
    fs::path repo = options.repos / fmt::format("many-refs-{}", options.commits);
    if (fs::exists(repo / ".git/packed-refs-done")) return repo;
    fs::remove_all(repo);
    run(fmt::format("cp -al '{}' '{}'", base.string(), repo.string()));
    fs::path git_folder = repo / ".git";
    run(fmt::format("rm -f '{0}/packed-refs' && cp '{1}/.git/packed-refs' '{0}/packed-refs'",
                    git_folder.string(), base.string()));
    run(fmt::format(
        "git --git-dir='{0}' rev-list --first-parent -n 52000 refs/remotes/origin/main | "
        "awk '{{ n = NR - 1; if (n < 26000) printf \"create refs/heads/b/%05d %s\\n\", n, $1; "
        "else if (n < 46000) printf \"create refs/tags/t/%05d %s\\n\", n, $1; "
        "else printf \"create refs/remotes/origin/r/%05d %s\\n\", n, $1 }}' | "
        "git --git-dir='{0}' update-ref --stdin && git --git-dir='{0}' pack-refs --all && "
        "touch -d '1 hour ago' '{0}/packed-refs' && find '{1}' -type d -exec touch -d '1 hour ago' {{}} + && "
        "touch '{0}/packed-refs-done'",
        git_folder.string(), repo.string()));
    return repo;
}

void forget_everything() {
    git::forget_cached_snapshots();
    git::forget_cached_answers();
    git::forget_cached_start_points();
}

void bench_git_refs(benchmark::State& state, const fs::path& repo) {
    std::string dir = "--git-dir=" + (repo / ".git").string();
    for (auto _ : state)
        if (run_quietly({"git", dir, "for-each-ref"}) != 0 ||
            run_quietly({"git", dir, "worktree", "list"}) != 0)
            return state.SkipWithError("git failed");
}

void bench_open(benchmark::State& state, const fs::path& repo, bool cached) {
    for (auto _ : state) {
        if (!cached) forget_everything();
        auto snapshot = git::snapshot_repository(repo.string(), nullptr);
        if (!snapshot) return state.SkipWithError(snapshot.error().c_str());
        auto reply = json::write_json(*snapshot, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
    }
}

void bench_git_log(benchmark::State& state, const fs::path& repo) {
    std::vector<std::string> argv{"git",
                                  "--git-dir=" + (repo / ".git").string(),
                                  "log",
                                  "--topo-order",
                                  "--date-order",
                                  "-n",
                                  std::to_string(page_rows),
                                  "--all",
                                  fmt::format("--skip={}", later_skip)};
    for (auto _ : state)
        if (run_quietly(argv) != 0) return state.SkipWithError("git log failed");
}

// A later page after the first one: the sorted history is cached; `start_points_cached` false reads
// and peels every reference on each page, as before they were cached.
void bench_later_page(benchmark::State& state, const fs::path& repo, bool start_points_cached) {
    auto first = git::log_page(repo.string(), 0, page_rows, {});
    if (!first) return state.SkipWithError(first.error().c_str());
    for (auto _ : state) {
        if (!start_points_cached) git::forget_cached_start_points();
        auto page = git::log_page(repo.string(), later_skip, page_rows, {});
        if (!page) return state.SkipWithError(page.error().c_str());
        auto reply = json::write_json(*page, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
    }
}

template <class F>
void add(const std::string& name, F f) {
    benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

}  // namespace
}  // namespace morvik::bench

int main(int argc, char** argv) {
    using namespace morvik::bench;
    Options options = read_options(argc, argv);
    prepare_environment();
    fs::path repo = ensure_many_refs(options);
    std::string on = fmt::format("52000-refs/{}/graph:default", options.commits);
    // Pairs side by side, git first.
    add("git_for_each_ref_and_worktree_list/" + on, [repo](benchmark::State& s) { bench_git_refs(s, repo); });
    add("open_repository/" + on, [repo](benchmark::State& s) { bench_open(s, repo, false); });
    add("open_repository_again/" + on, [repo](benchmark::State& s) { bench_open(s, repo, true); });
    add("git_log_skip_500/" + on, [repo](benchmark::State& s) { bench_git_log(s, repo); });
    add("commit_log_skip_500/" + on, [repo](benchmark::State& s) { bench_later_page(s, repo, true); });
    add("commit_log_skip_500_references_read/" + on,
        [repo](benchmark::State& s) { bench_later_page(s, repo, false); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
