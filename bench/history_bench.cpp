// Benchmarks of the history view on large generated histories: the first log page, later pages
// (the sorted history cached), a merge's detail and an old commit's context, each beside git's own
// log of the same pages, on every history with no commit-graph, git's default graph and a
// version-1 graph; the peak resident size of both; and a check that the sorted history equals
// libgit2's walk. It times the engine function alone, many calls in one process with only the
// sorted history forgotten between them: it shows where the engine's time goes and judges no goal,
// since the user waits for the command on a host (bench/command_bench.mjs measures that).
//
//     morvik_history_bench [--repos=FOLDER] [--sizes=10000,100000,1000000] [--shapes=linear,branchy]
//                          [Google Benchmark flags]
//     morvik_history_bench --peak-to=FILE (--pages-of=REPOSITORY | -- PROGRAM ARGS...)
//                          (the launcher of the peak-size measure)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "bench_environment.hpp"
#include "core/json_writer.hpp"
#include "git/base/handles.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/history/commit_context.hpp"
#include "git/history/commit_detail.hpp"
#include "git/history/commit_log.hpp"
#include "git/history/history_order.hpp"
#include "git/history/history_order_cache.hpp"
#include "git/history/log_history.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"
#include "history_repos.hpp"
#include "log_phases.hpp"
#include "repo_landmarks.hpp"
#include "run_quietly.hpp"

namespace morvik::bench {
namespace {

constexpr std::uint64_t page_rows = 500;
constexpr std::uint64_t near_skip = 500;
constexpr std::uint64_t deep_skip = 50'000;

struct Options {
    std::string peak_to;       // launcher mode: where to write the measured child's peak size
    std::string pages_of;      // with peak_to: the repository whose pages the child answers
    char** program = nullptr;  // with peak_to: the program the child runs instead, after "--"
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
    int passed_on = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--" && !options.peak_to.empty()) {
            options.program = argv + i + 1;
            break;
        } else if (a.starts_with("--peak-to=")) {
            options.peak_to = a.substr(10);
        } else if (a.starts_with("--pages-of=")) {
            options.pages_of = a.substr(11);
        } else if (a.starts_with("--repos=")) {
            options.repos = a.substr(8);
        } else if (a.starts_with("--sizes=")) {
            options.sizes.clear();
            for (const auto& s : split(a.substr(8))) options.sizes.push_back(std::stoull(s));
        } else if (a.starts_with("--shapes=")) {
            options.shapes.clear();
            for (const auto& s : split(a.substr(9)))
                options.shapes.push_back(s == "linear" ? Shape::Linear : Shape::Branchy);
        } else {
            argv[passed_on++] = argv[i];
        }
    }
    argc = passed_on;
    return options;
}

void fail_run(benchmark::State& state, const std::string& error) {
    state.SkipWithError(error.c_str());
}

std::vector<std::string> git_log_argv(const BenchRepo& repo, std::uint64_t skip) {
    std::vector<std::string> argv{
        "git",  "--git-dir=" + repo.path.string(), "log", "--topo-order", "--date-order", "-n", "500",
        "--all"};
    if (skip > 0) argv.push_back(fmt::format("--skip={}", skip));
    return argv;
}

void bench_git_log(benchmark::State& state, const BenchRepo& repo, std::uint64_t skip) {
    auto argv = git_log_argv(repo, skip);
    for (auto _ : state)
        if (run_quietly(argv) != 0) return fail_run(state, "git log failed");
}

Status answer_page(const std::string& path, std::uint64_t skip, benchmark::State* state) {
    auto page = git::log_page(path, skip, page_rows, {});
    if (!page) return fail(page.error());
    auto reply = json::write_json(*page, json::Layout::Compact);
    benchmark::DoNotOptimize(reply);
    if (state) {
        state->counters["rows"] = static_cast<double>(page->rows.size());
        state->counters["lanes"] = static_cast<double>(page->lane_count);
    }
    return {};
}

// What the command does on opening: the page and its JSON reply, the history sorted afresh.
void bench_first_page(benchmark::State& state, const BenchRepo& repo) {
    for (auto _ : state) {
        git::forget_cached_histories();
        if (auto answered = answer_page(repo.path.string(), 0, &state); !answered)
            return fail_run(state, answered.error());
    }
}

// A later page, after the first page cached the sorted history.
void bench_later_page(benchmark::State& state, const BenchRepo& repo, std::uint64_t skip) {
    git::forget_cached_histories();
    if (auto first = answer_page(repo.path.string(), 0, nullptr); !first)
        return fail_run(state, first.error());
    for (auto _ : state)
        if (auto answered = answer_page(repo.path.string(), skip, &state); !answered)
            return fail_run(state, answered.error());
}

// The first page with libgit2's hash check of every object read turned on, as libgit2 has it by
// default; the program turns it off, so this only shows what the check would cost.
void bench_first_page_verified(benchmark::State& state, const BenchRepo& repo) {
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 1);
    bench_first_page(state, repo);
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
}

// Peak resident sizes in MiB: this program answering the first page and the pages at skip 500 and
// 50,000, and git giving the first page and the page at skip 50,000. Each runs in a child of a
// small launcher (this program started afresh), since a child started straight from this large
// process would inherit its peak.
void bench_peak_memory(benchmark::State& state, const BenchRepo& repo) {
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return fail_run(state, "no /proc/self/exe");
    auto peak_mib = [&](std::vector<std::string> measured) -> std::optional<double> {
        char file[] = "/tmp/morvik-bench-peak-XXXXXX";
        int fd = mkstemp(file);
        if (fd < 0) return std::nullopt;
        close(fd);
        measured.insert(measured.begin(), {self, std::string("--peak-to=") + file});
        std::optional<double> mib;
        if (run_quietly(measured) == 0) {
            std::ifstream in(file);
            if (long kib = 0; in >> kib) mib = static_cast<double>(kib) / 1024;
        }
        std::filesystem::remove(file);
        return mib;
    };
    for (auto _ : state) {
        auto program = peak_mib({"--pages-of=" + repo.path.string()});
        std::vector<std::string> first{"--"}, deep{"--"};
        for (const auto& a : git_log_argv(repo, 0)) first.push_back(a);
        for (const auto& a : git_log_argv(repo, deep_skip)) deep.push_back(a);
        auto git_first = peak_mib(first);
        auto git_deep = peak_mib(deep);
        if (!program || !git_first || !git_deep) return fail_run(state, "a measured run failed");
        state.counters["program_mib"] = *program;
        state.counters["git_first_mib"] = *git_first;
        state.counters["git_skip_50000_mib"] = *git_deep;
    }
}

// The sort after a start point moved (here: the first one appears), which takes the commits it
// knows from the order it replaces: what the page after a commit or a fetch pays.
void bench_sort_after_a_move(benchmark::State& state, const BenchRepo& repo) {
    auto opened = git::open_repo_at(repo.path.string());
    if (!opened) return fail_run(state, opened.error());
    auto start = git::log_start_points(opened->get());
    if (!start) return fail_run(state, start.error());
    auto graph = git::CommitGraph::open(opened->get());
    std::vector<git_oid> before(start->pushes.begin() + 1, start->pushes.end());
    auto earlier = git::sort_history(opened->get(), before, graph ? &*graph : nullptr, {});
    if (!earlier) return fail_run(state, earlier.error());
    for (auto _ : state) {
        auto sorted =
            git::sort_history(opened->get(), start->pushes, graph ? &*graph : nullptr, {}, &*earlier);
        if (!sorted) return fail_run(state, sorted.error());
        state.counters["commits"] = static_cast<double>(sorted->ids.size());
    }
}

std::vector<git_oid> libgit2_walk(git_repository* repo, const std::vector<git_oid>& pushes) {
    git_revwalk* raw = nullptr;
    std::vector<git_oid> order;
    if (git_revwalk_new(&raw, repo) < 0) return order;
    git::Revwalk walk{raw};
    git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    for (const git_oid& id : pushes) git_revwalk_push(walk.get(), &id);
    for (git_oid id; git_revwalk_next(&id, walk.get()) == 0;) order.push_back(id);
    return order;
}

// Once per history: the sorted history is libgit2's walk, commit for commit.
void bench_same_as_libgit2(benchmark::State& state, const BenchRepo& repo) {
    for (auto _ : state) {
        auto opened = git::open_repo_at(repo.path.string());
        if (!opened) return fail_run(state, opened.error());
        auto start = git::log_start_points(opened->get());
        if (!start) return fail_run(state, start.error());
        git::forget_cached_histories();
        auto sorted = git::sorted_history(opened->get(), start->pushes);
        if (!sorted) return fail_run(state, sorted.error());
        std::vector<git_oid> walked = libgit2_walk(opened->get(), start->pushes);
        bool same = walked.size() == (*sorted)->ids.size() &&
                    std::equal(walked.begin(), walked.end(), (*sorted)->ids.begin(),
                               [](const git_oid& a, const git_oid& b) { return git_oid_equal(&a, &b) != 0; });
        state.counters["commits"] = static_cast<double>(walked.size());
        state.counters["same"] = same ? 1 : 0;
        if (!same) return fail_run(state, "the sorted history differs from libgit2's walk");
    }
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
benchmark::internal::Benchmark* add(const std::string& name, F f) {
    return benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime();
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
                add("git_log_500/" + on, [repo](benchmark::State& s) { bench_git_log(s, repo, 0); });
                add("git_log_skip_500/" + on,
                    [repo](benchmark::State& s) { bench_git_log(s, repo, near_skip); });
                add("git_log_skip_50000/" + on,
                    [repo](benchmark::State& s) { bench_git_log(s, repo, deep_skip); });
                add("commit_log_first_page/" + on,
                    [repo](benchmark::State& s) { bench_first_page(s, repo); });
                add("commit_log_first_page_verified/" + on,
                    [repo](benchmark::State& s) { bench_first_page_verified(s, repo); });
                add("commit_log_skip_500/" + on,
                    [repo](benchmark::State& s) { bench_later_page(s, repo, near_skip); });
                add("commit_log_skip_50000/" + on,
                    [repo](benchmark::State& s) { bench_later_page(s, repo, deep_skip); });
                add("sort_after_a_move/" + on,
                    [repo](benchmark::State& s) { bench_sort_after_a_move(s, repo); });
                add("peak_memory/" + on, [repo](benchmark::State& s) {
                    bench_peak_memory(s, repo);
                })->Iterations(1);
                add("same_as_libgit2/" + on, [repo](benchmark::State& s) {
                    bench_same_as_libgit2(s, repo);
                })->Iterations(1);
                add("commit_log_phases_skip_50000/" + on,
                    [repo](benchmark::State& s) { bench_phases(s, repo); });
                std::string detail_id = marks->merge.value_or(marks->head);
                add((marks->merge ? "commit_detail_merge/" : "commit_detail_head/") + on,
                    [repo, detail_id](benchmark::State& s) { bench_commit_detail(s, repo, detail_id); });
                add("commit_context_old/" + on,
                    [repo, id = marks->old](benchmark::State& s) { bench_commit_context(s, repo, id); });
            }
}

// The pages whose peak size bench_peak_memory measures.
int answer_pages(const std::string& path) {
    for (std::uint64_t skip : {std::uint64_t{0}, near_skip, deep_skip})
        if (auto answered = answer_page(path, skip, nullptr); !answered) {
            std::fprintf(stderr, "%s\n", answered.error().c_str());
            return 1;
        }
    return 0;
}

// The launcher of bench_peak_memory: runs the pages (with --pages-of=) or the program after "--"
// in a child and writes the child's peak resident size in KiB to the file.
int launch_measured(const std::string& file, const std::string& pages_of, char** program) {
    pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (!pages_of.empty()) _exit(answer_pages(pages_of));
        int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(program[0], program);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    std::ofstream(file) << usage.ru_maxrss << "\n";
    return 0;
}

}  // namespace
}  // namespace morvik::bench

int main(int argc, char** argv) {
    using namespace morvik::bench;
    Options options = read_options(argc, argv);
    prepare_environment();
    if (!options.peak_to.empty()) return launch_measured(options.peak_to, options.pages_of, options.program);
    register_all(options);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
