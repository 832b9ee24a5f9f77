// Opening a repository, the engine function alone: snapshot_repository and its JSON reply, beside
// `git for-each-ref` plus `git worktree list` and git's one pass over the commits (`git rev-list
// --all --count`), on generated histories in each commit-graph form, read afresh (no commit nodes
// cached on disk), after a restart of the program (the nodes the first opening cached, nothing in
// memory) and answered again with nothing changed: a fresh clone (beside git's capped counts
// of its remote-only branches too), 5,000 branches and 5,000 tags, a repository in everyday use, and 1, 10
// and 250 branches pushed under their own names while they track origin/main. It shows where the
// engine's time goes; it judges no goal, since the user waits for the command through a host
// (bench/command_bench.mjs measures that).
//
//     morvik_open_bench [--repos=FOLDER] [--commits=100000] [--shapes=fresh-clone,...] [Google Benchmark
//     flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "bench_environment.hpp"
#include "core/json_writer.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/commits/commit_node_cache.hpp"
#include "git/snapshot/snapshot.hpp"
#include "git/snapshot/snapshot_cache.hpp"
#include "history_repos.hpp"
#include "ordinary_repo.hpp"
#include "run_quietly.hpp"

namespace morvik::bench {
namespace {

struct Options {
    std::filesystem::path repos = "bench-repos";
    std::uint64_t commits = 100'000;
    std::string shapes;     // comma-separated shape names; empty: all
    std::string peak_open;  // a repository to open once and report the peak resident size of
};

Options read_options(int& argc, char** argv) {
    Options options;
    int passed_on = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.starts_with("--repos="))
            options.repos = a.substr(8);
        else if (a.starts_with("--peak-open="))
            options.peak_open = a.substr(12);
        else if (a.starts_with("--shapes="))
            options.shapes = "," + a.substr(9) + ",";
        else if (a.starts_with("--commits="))
            options.commits = std::stoull(a.substr(10));
        else
            argv[passed_on++] = argv[i];
    }
    argc = passed_on;
    return options;
}

void bench_git(benchmark::State& state, const std::filesystem::path& repo) {
    std::string dir = "--git-dir=" + repo.string();
    for (auto _ : state)
        if (run_quietly({"git", dir, "for-each-ref"}) != 0 ||
            run_quietly({"git", dir, "worktree", "list"}) != 0)
            return state.SkipWithError("git failed");
}

// `cached`: the snapshot of the call before may be answered again, as for a second opening or a job
// that changed nothing; else every call reads the repository afresh, as a first opening does.
void bench_open_repository(benchmark::State& state, const std::filesystem::path& repo, bool cached) {
    for (auto _ : state) {
        if (!cached) {
            git::forget_cached_snapshots();
            git::forget_cached_answers();
        }
        auto snapshot = git::snapshot_repository(repo.string(), nullptr);
        if (!snapshot) return state.SkipWithError(snapshot.error().c_str());
        auto reply = json::write_json(*snapshot, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
        state.counters["rows"] = static_cast<double>(snapshot->rows.size());
    }
}

std::vector<std::string> remote_branches_of(const std::filesystem::path& git_folder) {
    std::string command = fmt::format(
        "git --git-dir='{}' for-each-ref --format='%(refname)' refs/remotes/origin/", git_folder.string());
    std::vector<std::string> out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        if (name != "refs/remotes/origin/main" && name != "refs/remotes/origin/HEAD") out.push_back(name);
    }
    pclose(pipe);
    return out;
}

// The counts git gives for the remote-only rows of a fresh clone: one capped walk per branch
// against origin/main, as the table's `not_in_base`.
void bench_git_counts(benchmark::State& state, const std::filesystem::path& repo) {
    std::string dir = "--git-dir=" + (repo / ".git").string();
    auto branches = remote_branches_of(repo / ".git");
    for (auto _ : state) {
        for (const auto& branch : branches)
            if (run_quietly({"git", dir, "rev-list", "--count", "--max-count=1000", branch, "--not",
                             "refs/remotes/origin/main"}) != 0)
                return state.SkipWithError("git failed");
    }
    state.counters["walks"] = static_cast<double>(branches.size());
}

void bench_git_one_pass(benchmark::State& state, const std::filesystem::path& git_folder) {
    std::string dir = "--git-dir=" + git_folder.string();
    for (auto _ : state)
        if (run_quietly({"git", dir, "rev-list", "--all", "--count"}) != 0)
            return state.SkipWithError("git failed");
}

// Each call as a new start of the program: the cached nodes on disk, nothing in memory.
void bench_open_after_restart(benchmark::State& state, const std::filesystem::path& repo) {
    auto folder = std::filesystem::temp_directory_path() / fmt::format("morvik-bench-nodes-{}", getpid());
    std::filesystem::remove_all(folder);
    git::set_cache_folder(folder);
    // A snapshot cached by an earlier benchmark would answer the first opening and cache nothing.
    git::forget_cached_snapshots();
    git::forget_cached_answers();
    if (auto first = git::snapshot_repository(repo.string(), nullptr); !first)
        return state.SkipWithError(first.error().c_str());
    for (auto _ : state) {
        git::forget_cached_snapshots();
        git::forget_cached_answers();
        git::set_cache_folder(folder);  // forgets the nodes read
        auto snapshot = git::snapshot_repository(repo.string(), nullptr);
        if (!snapshot) return state.SkipWithError(snapshot.error().c_str());
        auto reply = json::write_json(*snapshot, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
    }
    git::set_cache_folder(std::nullopt);
    std::filesystem::remove_all(folder);
}

template <class F>
void add(const std::string& name, F f) {
    benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

}  // namespace
}  // namespace morvik::bench

int main(int argc, char** argv) {
    using namespace morvik::bench;
    Options options = read_options(argc, argv);
    prepare_environment();
    // One opening in a process of its own: the peak is the opening's, not the benchmarks'.
    if (!options.peak_open.empty()) {
        auto snapshot = morvik::git::snapshot_repository(options.peak_open, nullptr);
        if (!snapshot) return std::fprintf(stderr, "%s\n", snapshot.error().c_str()), 1;
        auto reply = morvik::json::write_json(*snapshot, morvik::json::Layout::Compact);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("rows %zu, reply %zu bytes, peak %ld KiB\n", snapshot->rows.size(), reply.size(),
                    usage.ru_maxrss);
        // What of the peak is the program's own memory and what is mapped files.
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("Rss")) std::printf("%s\n", line.c_str());
        return 0;
    }
    struct Case {
        Shape shape;
        std::uint32_t branches;
    };
    const Case cases[] = {{Shape::FreshClone, 0},      {Shape::PushedFeatures, 1},
                          {Shape::PushedFeatures, 10}, {Shape::PushedFeatures, 250},
                          {Shape::ManyBranches, 0},    {Shape::Typical, 0}};
    for (const Case& c : cases) {
        if (!options.shapes.empty() &&
            options.shapes.find("," + shape_name(c.shape) + ",") == std::string::npos)
            continue;
        for (GraphForm form : {GraphForm::None, GraphForm::Default, GraphForm::Version1}) {
            auto repo = ensure_bench_repo(options.repos, c.shape, options.commits, form, c.branches).path;
            std::string shape = shape_name(c.shape);
            if (c.branches) shape += fmt::format("-{}", c.branches);
            std::string on = fmt::format("{}/{}/graph:{}", shape, options.commits, graph_form_name(form));
            std::filesystem::path git_folder = c.shape == Shape::FreshClone ? repo / ".git" : repo;
            if (c.shape == Shape::FreshClone)
                add("git_rev_list_counts/" + on, [repo](benchmark::State& s) { bench_git_counts(s, repo); });
            add("git_for_each_ref_and_worktree_list/" + on,
                [git_folder](benchmark::State& s) { bench_git(s, git_folder); });
            add("git_rev_list_all_count/" + on,
                [git_folder](benchmark::State& s) { bench_git_one_pass(s, git_folder); });
            add("open_repository/" + on,
                [repo](benchmark::State& s) { bench_open_repository(s, repo, false); });
            add("open_repository_after_restart/" + on,
                [repo](benchmark::State& s) { bench_open_after_restart(s, repo); });
            add("open_repository_again/" + on,
                [repo](benchmark::State& s) { bench_open_repository(s, repo, true); });
        }
    }
    // An ordinary project's clone (85,000 commits, 1,000 annotated tags), without and with a graph.
    if (options.shapes.empty() || options.shapes.find(",ordinary,") != std::string::npos)
        for (GraphForm form : {GraphForm::None, GraphForm::Default}) {
            auto repo = ensure_ordinary_repo(options.repos, form);
            std::string on = fmt::format("ordinary/graph:{}", graph_form_name(form));
            add("git_for_each_ref_and_worktree_list/" + on,
                [repo](benchmark::State& s) { bench_git(s, repo / ".git"); });
            add("git_rev_list_all_count/" + on,
                [repo](benchmark::State& s) { bench_git_one_pass(s, repo / ".git"); });
            add("open_repository/" + on,
                [repo](benchmark::State& s) { bench_open_repository(s, repo, false); });
            add("open_repository_after_restart/" + on,
                [repo](benchmark::State& s) { bench_open_after_restart(s, repo); });
            add("open_repository_again/" + on,
                [repo](benchmark::State& s) { bench_open_repository(s, repo, true); });
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
