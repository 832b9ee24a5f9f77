// Benchmarks of the changes panel on a large work tree: working_changes and repo_status beside
// git status --porcelain, with and without git's untracked cache.
//
//     morvik_work_tree_bench [--repos=FOLDER] [--files=100000] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/json_writer.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/work_tree/changed_file_count.hpp"
#include "git/work_tree/working_changes.hpp"
#include "run_quietly.hpp"
#include "work_tree_repo.hpp"

namespace morvik::bench {
namespace {

struct Options {
    std::filesystem::path repos = "bench-repos";
    WorkTreeShape shape;
};

Options read_options(int& argc, char** argv) {
    Options options;
    int passed_on = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.starts_with("--repos="))
            options.repos = a.substr(8);
        else if (a.starts_with("--files="))
            options.shape.files = std::stoull(a.substr(8));
        else
            argv[passed_on++] = argv[i];
    }
    argc = passed_on;
    return options;
}

void bench_git_status(benchmark::State& state, const std::filesystem::path& folder, bool untracked_cache) {
    std::vector<std::string> argv{"git",
                                  "-C",
                                  folder.string(),
                                  "-c",
                                  untracked_cache ? "core.untrackedCache=true" : "core.untrackedCache=false",
                                  "status",
                                  "--porcelain"};
    run_quietly(argv);  // lets git write its refreshed index and, when asked, its cache first
    for (auto _ : state)
        if (run_quietly(argv) != 0) return state.SkipWithError("git status failed");
}

// What the command does: the record, then its JSON reply.
// `parts`: the work folder's scan in that many parts, or as many as it is worth.
void bench_working_changes(benchmark::State& state, const std::filesystem::path& folder,
                           std::optional<std::size_t> parts) {
    for (auto _ : state) {
        auto changes = git::working_changes_in_parts(folder.string(), parts);
        if (!changes) return state.SkipWithError(changes.error().c_str());
        auto reply = json::write_json(*changes, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
        state.counters["changes"] = static_cast<double>(changes->staged.size() + changes->unstaged.size());
    }
}

// The same after every change of the index (a file's mode staged and unstaged by turns), which
// the cached index must parse again.
void bench_working_changes_after_index_change(benchmark::State& state, const std::filesystem::path& folder) {
    bool executable = false;
    for (auto _ : state) {
        state.PauseTiming();
        executable = !executable;
        run_quietly({"git", "-C", folder.string(), "update-index", executable ? "--chmod=+x" : "--chmod=-x",
                     "dir0001/file000100.txt"});
        state.ResumeTiming();
        auto changes = git::working_changes(folder.string());
        if (!changes) return state.SkipWithError(changes.error().c_str());
        auto reply = json::write_json(*changes, json::Layout::Compact);
        benchmark::DoNotOptimize(reply);
    }
    run_quietly({"git", "-C", folder.string(), "update-index", "--chmod=-x", "dir0001/file000100.txt"});
}

// The changed-file count of the worktree list and the status summary, in `parts` parts.
void bench_changed_file_count(benchmark::State& state, const std::filesystem::path& folder,
                              std::size_t parts) {
    auto repo = git::open_repo_at(folder.string());
    if (!repo) return state.SkipWithError(repo.error().c_str());
    for (auto _ : state) {
        auto count = git::changed_file_count_in_parts(repo->get(), parts);
        if (!count) return state.SkipWithError(count.error().message.c_str());
        state.counters["changed"] = static_cast<double>(*count);
    }
}

void bench_repo_status(benchmark::State& state, const std::filesystem::path& folder) {
    for (auto _ : state) {
        auto status = git::repo_status(folder.string());
        if (!status) return state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(status);
        state.counters["changed"] = static_cast<double>(status->changed_files);
    }
}

template <class F>
void add(const std::string& name, F f) {
    benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

void prepare_environment() {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    git::ensure_libgit2_initialised();
}

}  // namespace
}  // namespace morvik::bench

int main(int argc, char** argv) {
    using namespace morvik::bench;
    Options options = read_options(argc, argv);
    prepare_environment();
    auto made = ensure_work_tree(options.repos, options.shape);
    if (made.empty()) {
        std::fprintf(stderr, "could not make the work tree under %s\n", options.repos.c_str());
        return 0;
    }
    // Absolute, as the program passes it.
    auto folder = std::filesystem::absolute(made);
    std::string on = std::to_string(options.shape.files) + "/" + std::to_string(options.shape.changes);
    add("git_status_porcelain/" + on, [folder](benchmark::State& s) { bench_git_status(s, folder, false); });
    add("git_status_porcelain_untracked_cache/" + on,
        [folder](benchmark::State& s) { bench_git_status(s, folder, true); });
    add("working_changes/" + on,
        [folder](benchmark::State& s) { bench_working_changes(s, folder, std::nullopt); });
    add("working_changes_after_index_change/" + on,
        [folder](benchmark::State& s) { bench_working_changes_after_index_change(s, folder); });
    for (std::size_t parts : {1, 4})
        add("working_changes_in_parts/" + std::to_string(parts) + "/" + on,
            [folder, parts](benchmark::State& s) { bench_working_changes(s, folder, parts); });
    for (std::size_t parts : {1, 4})
        add("changed_file_count_in_parts/" + std::to_string(parts) + "/" + on,
            [folder, parts](benchmark::State& s) { bench_changed_file_count(s, folder, parts); });
    add("repo_status/" + on, [folder](benchmark::State& s) { bench_repo_status(s, folder); });
    // The same folder named through a symbolic link, and relative to the current folder.
    auto link = folder.parent_path() / (folder.filename().string() + "-link");
    std::error_code ignored;
    if (!std::filesystem::is_symlink(link, ignored))
        std::filesystem::create_directory_symlink(folder, link, ignored);
    add("repo_status_through_a_link/" + on, [link](benchmark::State& s) { bench_repo_status(s, link); });
    auto relative = std::filesystem::relative(folder, ignored);
    add("repo_status_relative/" + on, [relative](benchmark::State& s) { bench_repo_status(s, relative); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
