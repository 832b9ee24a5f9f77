// Benchmarks of the history view on large generated histories: the first log page, a page deep
// in the history, a merge's detail and an old commit's context, each beside git's own log of
// 500 commits, on every history with no commit-graph, git's default graph and a version-1 graph.
//
//     morvik_history_bench [--repos=FOLDER] [--sizes=10000,100000,1000000] [--shapes=linear,branchy]
//                          [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <sstream>

#include "core/json_writer.hpp"
#include "git/commit_context.hpp"
#include "git/commit_detail.hpp"
#include "git/commit_log.hpp"
#include "git/libgit2_init.hpp"
#include "history_repos.hpp"
#include "log_phases.hpp"
#include "repo_landmarks.hpp"
#include "run_quietly.hpp"

namespace morvik::bench {
namespace {

constexpr std::uint64_t page_rows = 500;
constexpr std::uint64_t deep_skip = 50'000;

struct Options {
    std::filesystem::path repos = "bench-repos";
    std::vector<std::uint64_t> sizes{10'000, 100'000, 1'000'000};
    std::vector<Shape> shapes{Shape::Linear, Shape::Branchy};
};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Takes our own flags out of the arguments; Google Benchmark reads the rest.
Options read_options(int& argc, char** argv) {
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.starts_with("--repos=")) {
            options.repos = a.substr(8);
        } else if (a.starts_with("--sizes=")) {
            options.sizes.clear();
            for (const auto& s : split(a.substr(8))) options.sizes.push_back(std::stoull(s));
        } else if (a.starts_with("--shapes=")) {
            options.shapes.clear();
            for (const auto& s : split(a.substr(9)))
                options.shapes.push_back(s == "linear" ? Shape::Linear : Shape::Branchy);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return options;
}

void fail_run(benchmark::State& state, const std::string& error) {
    state.SkipWithError(error.c_str());
}

void bench_git_log(benchmark::State& state, const BenchRepo& repo) {
    std::vector<std::string> argv{
        "git",  "--git-dir=" + repo.path.string(), "log", "--topo-order", "--date-order", "-n", "500",
        "--all"};
    for (auto _ : state)
        if (run_quietly(argv) != 0) return fail_run(state, "git log failed");
}

// What the command does: the page, then its JSON reply.
void bench_commit_log(benchmark::State& state, const BenchRepo& repo, std::uint64_t skip) {
    for (auto _ : state) {
        auto page = git::log_page(repo.path.string(), skip, page_rows, {});
        if (!page) return fail_run(state, page.error());
        auto reply = json::write_json(*page, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
        state.counters["rows"] = static_cast<double>(page->rows.size());
        state.counters["lanes"] = static_cast<double>(page->lane_count);
    }
}

// The same page with libgit2's hash check of every object read turned off, as git itself reads
// objects; the program keeps the check on, so this only shows what it costs.
void bench_commit_log_unverified(benchmark::State& state, const BenchRepo& repo) {
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
    bench_commit_log(state, repo, 0);
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 1);
}

void bench_commit_detail(benchmark::State& state, const BenchRepo& repo, const std::string& id) {
    for (auto _ : state) {
        auto detail = git::commit_detail(repo.path.string(), id);
        if (!detail) return fail_run(state, detail.error());
        auto reply = json::write_json(*detail, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
        state.counters["files"] = static_cast<double>(detail->files.size());
    }
}

void bench_commit_context(benchmark::State& state, const BenchRepo& repo, const std::string& id) {
    for (auto _ : state) {
        auto context = git::commit_context(repo.path.string(), id);
        if (!context) return fail_run(state, context.error());
        auto reply = json::write_json(*context, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
        state.counters["branches"] = static_cast<double>(context->contained_in.size());
        state.counters["merges"] = static_cast<double>(context->merged.size());
    }
}

// Each phase's milliseconds, averaged over the iterations.
void bench_phases(benchmark::State& state, const BenchRepo& repo) {
    for (auto _ : state) {
        auto phases = measure_log_phases(repo.path.string(), deep_skip, page_rows);
        if (!phases) return fail_run(state, phases.error());
        for (const auto& [name, ms] : phases->milliseconds) {
            auto& counter = state.counters[name];
            counter.flags = benchmark::Counter::kAvgIterations;
            counter.value += ms;
        }
    }
}

template <class F>
void add(const std::string& name, F f) {
    benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void register_all(const Options& options) {
    for (Shape shape : options.shapes)
        for (std::uint64_t size : options.sizes)
            for (GraphForm graph : {GraphForm::None, GraphForm::Default, GraphForm::Version1}) {
                BenchRepo repo = ensure_bench_repo(options.repos, shape, size, graph);
                auto marks = find_landmarks(repo.path.string());
                if (!marks) {
                    std::fprintf(stderr, "%s: %s\n", repo.path.c_str(), marks.error().c_str());
                    continue;
                }
                std::string on =
                    fmt::format("{}/{}/graph:{}", shape_name(shape), size, graph_form_name(graph));
                add("git_log_500/" + on, [repo](benchmark::State& s) { bench_git_log(s, repo); });
                add("commit_log_first_page/" + on,
                    [repo](benchmark::State& s) { bench_commit_log(s, repo, 0); });
                add("commit_log_first_page_unverified/" + on,
                    [repo](benchmark::State& s) { bench_commit_log_unverified(s, repo); });
                add("commit_log_skip_50000/" + on,
                    [repo](benchmark::State& s) { bench_commit_log(s, repo, deep_skip); });
                add("commit_log_phases_skip_50000/" + on,
                    [repo](benchmark::State& s) { bench_phases(s, repo); });
                std::string detail_id = marks->merge.value_or(marks->head);
                add((marks->merge ? "commit_detail_merge/" : "commit_detail_head/") + on,
                    [repo, detail_id](benchmark::State& s) { bench_commit_detail(s, repo, detail_id); });
                add("commit_context_old/" + on,
                    [repo, id = marks->old](benchmark::State& s) { bench_commit_context(s, repo, id); });
            }
}

// As the application sets libgit2 up at start-up, and without the machine's git configuration.
void prepare_environment() {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    constexpr std::size_t mib = 1024 * 1024;
    git::ensure_libgit2_initialised();
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_SIZE, 32 * mib);
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, 256 * mib);
    git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, static_cast<ssize_t>(32 * mib));
}

}  // namespace
}  // namespace morvik::bench

int main(int argc, char** argv) {
    using namespace morvik::bench;
    Options options = read_options(argc, argv);
    prepare_environment();
    register_all(options);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
