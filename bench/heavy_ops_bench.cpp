// Benchmarks of the heavy work-tree operations and of local transfers, each beside git on the
// same repository in one run: stash with untracked files and pop, hard reset and checkout of
// many changed files, clone and fetch from a plain path and a file:// URL, a fetch that finds
// nothing new.
//
//     morvik_heavy_ops_bench [--repos=FOLDER] [--files=100000] [--commits=100000] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_state.hpp"
#include "bench_environment.hpp"
#include "commands/changes/checkout_commands.hpp"
#include "commands/changes/reset_commands.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/reset.hpp"
#include "git/stashes/stash.hpp"
#include "history_repos.hpp"
#include "jobs/clone_repository.hpp"
#include "jobs/job_registry.hpp"
#include "network/fetch_remote.hpp"
#include "run_quietly.hpp"
#include "work_tree_repo.hpp"

namespace morvik::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times heavy work-tree operations and local transfers twice, once through the git program and
// once through the application's own functions, so that Google Benchmark can print the two side by
// side. main makes or reuses the repositories, registers the cases through add_pair and then runs
// them. A case passes each step to timed, which adds up the seconds and turns an error text into a
// skipped benchmark. The cases share their repositories: a full work-tree round ends in the state
// it began in, and the transfers refill one scratch folder, so they have to run one after another.
struct Options {
    fs::path repos = "bench-repos";
    std::uint64_t files = 100'000;
    std::uint64_t commits = 100'000;
};

// Takes this program's flags out of argv and closes the gaps, so that Google Benchmark later sees
// only its own. passed_on starts at 1 to keep the program name and never overtakes i, so no
// argument is overwritten before it is read. With "--files=500 --benchmark_list_tests" the second
// flag moves to argv[1] and argc becomes 2. std::stoull throws on a value that does not start with
// a number.
Options read_options(int& argc, char** argv) {
    Options options;
    int passed_on = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.starts_with("--repos="))
            options.repos = a.substr(8);
        else if (a.starts_with("--files="))
            options.files = std::stoull(a.substr(8));
        else if (a.starts_with("--commits="))
            options.commits = std::stoull(a.substr(10));
        else
            argv[passed_on++] = argv[i];
    }
    argc = passed_on;
    return options;
}

// Git accepts -C and -c only before the subcommand, so they go in front of the caller's arguments.
// The identity is given here because prepare_environment hides the machine's configuration, and
// git stash needs one for the commits it writes.
int git(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", folder.string(), "-c", "user.name=Bench", "-c",
                               "user.email=bench@example.com"});
    return run_quietly(args);
}

// Times `step` into the benchmark's manual clock; an error text ends the benchmark.
template <class Step>
bool timed(benchmark::State& state, double& seconds, Step step) {
    // The clock covers the step alone. A lambda that builds its argument list inside the step has
    // that small cost counted too.
    auto start = Clock::now();
    std::string error = step();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (error.empty()) return true;
    // SkipWithError does not leave the benchmark loop by itself, so callers have to return as soon
    // as they get false.
    state.SkipWithError(error.c_str());
    return false;
}

// Brings a result to the form timed expects, where an empty string means success. R needs a
// conversion to bool and an error() that gives text; a failure has to carry a non-empty text to be
// noticed.
template <class R>
std::string error_of(const R& result) {
    return result ? std::string{} : result.error();
}

std::string git_error(int status, const char* what) {
    return status == 0 ? std::string{} : std::string{what} + " failed";
}

// Each round saves the changes with untracked files and pops them again, so the next round
// starts from the same work tree. Counters: the save and the pop apart, in ms a round.
void bench_stash(benchmark::State& state, const fs::path& folder, bool with_git) {
    // Running totals over all rounds, in seconds. They feed the two counters, while each round's
    // own time is taken as a difference.
    double save = 0, pop = 0;
    auto save_step = [&] {
        if (with_git) return git_error(git(folder, {"stash", "push", "-q", "-u"}), "git stash");
        // The name and address are the ones git() passes with -c, so both sides record the same
        // identity.
        return error_of(
            git::stash(folder.string(), "", git::StashUntracked::Included, "Bench", "bench@example.com"));
    };
    auto pop_step = [&] {
        if (with_git) return git_error(git(folder, {"stash", "pop", "-q"}), "git stash pop");
        return error_of(git::apply_stash(folder.string(), 0, git::StashApply::Pop));
    };
    for (auto _ : state) {
        double saved = save, popped = pop;
        // The || stops after a failed save, so the pop never touches a stash that this round did
        // not make.
        if (!timed(state, save, save_step) || !timed(state, pop, pop_step)) return;
        // What this round added to the totals: if save goes from 2.0 to 2.5 and pop from 1.0 to
        // 1.2, the round took 0.7 s.
        state.SetIterationTime(save - saved + pop - popped);
    }
    // kAvgIterations divides the total by the number of rounds: 1.5 s of saving over 3 rounds
    // shows as 500 ms.
    state.counters["save_ms"] = benchmark::Counter(save * 1000, benchmark::Counter::kAvgIterations);
    state.counters["pop_ms"] = benchmark::Counter(pop * 1000, benchmark::Counter::kAvgIterations);
}

// A hard reset of the branch to the commit that changes the files, then back.
void bench_reset(benchmark::State& state, const WideBranch& repo, bool with_git) {
    for (auto _ : state) {
        double seconds = 0;
        // The order matters: the repository rests on main between rounds, so going to wide first
        // makes both resets change files. Starting with main would leave the first one little to
        // do.
        for (const auto* id : {&repo.wide_id, &repo.main_id}) {
            bool ok =
                with_git
                    ? timed(
                          state, seconds,
                          [&] {
                              return git_error(git(repo.folder, {"reset", "-q", "--hard", *id}), "git reset");
                          })
                    : timed(state, seconds,
                            [&] { return error_of(git::reset_branch(repo.folder.string(), *id, "hard")); });
            if (!ok) return;
        }
        // The mean of the two directions, so the figure stands for one reset: 0.8 s there and back
        // is reported as 400 ms.
        state.SetIterationTime(seconds / 2);
    }
}

// A checkout of the branch that changes the files, then back to main.
void bench_checkout(benchmark::State& state, const WideBranch& repo, bool with_git) {
    for (auto _ : state) {
        double seconds = 0;
        // As in bench_reset, main comes last so that the next round, and the next case on this
        // repository, finds the same starting point.
        for (const char* branch : {"wide", "main"}) {
            bool ok =
                with_git
                    ? timed(state, seconds,
                            [&] {
                                return git_error(git(repo.folder, {"switch", "-q", branch}), "git switch");
                            })
                    : timed(state, seconds, [&] {
                          return error_of(
                              git::checkout_target(repo.folder.string(), git::BranchTarget{branch}));
                      });
            if (!ok) return;
        }
        state.SetIterationTime(seconds / 2);
    }
}

// The same through the commands' bodies, as the window calls them: the claim, the work kept before
// a hard reset, the submodules read before and followed after, the LFS follow-up.
void bench_reset_command(benchmark::State& state, const WideBranch& repo, bool with_git) {
    // The git side has no command layer, so the plain reset is measured again and this pair gets a
    // git row of its own.
    if (with_git) return bench_reset(state, repo, true);
    // Made once before the loop, so its set-up is not timed and all rounds share one job registry.
    app::AppState app;
    app.jobs = jobs::new_job_registry();
    for (auto _ : state) {
        double seconds = 0;
        for (const auto* id : {&repo.wide_id, &repo.main_id})
            if (!timed(state, seconds,
                       [&] { return error_of(commands::run_reset(app, repo.folder.string(), *id, "hard")); }))
                return;
        state.SetIterationTime(seconds / 2);
    }
}

// Follows bench_reset_command, with run_checkout in place of run_reset and branch names in place
// of commit ids.
void bench_checkout_command(benchmark::State& state, const WideBranch& repo, bool with_git) {
    if (with_git) return bench_checkout(state, repo, true);
    app::AppState app;
    app.jobs = jobs::new_job_registry();
    for (auto _ : state) {
        double seconds = 0;
        for (const char* branch : {"wide", "main"})
            if (!timed(state, seconds, [&] {
                    return error_of(
                        commands::run_checkout(app, repo.folder.string(), git::BranchTarget{branch}));
                }))
                return;
        state.SetIterationTime(seconds / 2);
    }
}

// Clones with empty options and a callback that drops the text it is given. KnownHosts is made
// anew for each call, so nothing passes through it from one round to the next.
Result<equiv::Outcome> clone_with_program(const std::string& url, const fs::path& destination) {
    sshtrust::KnownHosts working;
    return jobs::clone_repository({url, destination.string()}, {}, working, {}, {},
                                  [](const std::string&) {});
}

Result<network::FetchSummary> fetch_with_program(const fs::path& folder) {
    sshtrust::KnownHosts working;
    return network::fetch_remote(folder.string(), "origin", {}, working, {}, {});
}

void bench_clone(benchmark::State& state, const std::string& url, const fs::path& scratch, bool with_git) {
    for (auto _ : state) {
        // A clone needs a free destination, so the last one is removed first. The reported time
        // comes from SetIterationTime; the pause keeps the removal out of the library's own
        // clocks.
        state.PauseTiming();
        fs::remove_all(scratch);
        state.ResumeTiming();
        double seconds = 0;
        bool ok = with_git
                      ? timed(state, seconds,
                              [&] {
                                  return git_error(run_quietly({"git", "clone", "-q", url, scratch.string()}),
                                                   "git clone");
                              })
                      : timed(state, seconds, [&] { return error_of(clone_with_program(url, scratch)); });
        if (!ok) return;
        state.SetIterationTime(seconds);
    }
    fs::remove_all(scratch);
}

// An empty repository with `url` as origin fetches everything; then a fetch finds nothing new.
void bench_fetch(benchmark::State& state, const std::string& url, const fs::path& scratch, bool with_git,
                 bool nothing_new) {
    // Starts from nothing each time: the old folder goes first, since git init on an existing
    // repository would keep its objects and references.
    auto make_empty = [&] {
        fs::remove_all(scratch);
        run_quietly({"git", "init", "-q", scratch.string()});
        git(scratch, {"remote", "add", "origin", url});
    };
    // The first, full fetch happens outside the loop and is done by git for both sides, so both
    // are timed against a repository filled in the same way.
    if (nothing_new) {
        make_empty();
        git(scratch, {"fetch", "-q", "origin"});
    }
    for (auto _ : state) {
        // A full fetch fills the repository, so it has to be emptied before every round; otherwise
        // the second round would measure a fetch that finds nothing new.
        if (!nothing_new) {
            state.PauseTiming();
            make_empty();
            state.ResumeTiming();
        }
        double seconds = 0;
        bool ok = with_git ? timed(state, seconds,
                                   [&] {
                                       return git_error(git(scratch, {"fetch", "-q", "origin"}), "git fetch");
                                   })
                           : timed(state, seconds, [&] { return error_of(fetch_with_program(scratch)); });
        if (!ok) return;
        state.SetIterationTime(seconds);
    }
    fs::remove_all(scratch);
}

// UseManualTime makes the library report what the case passes to SetIterationTime. The fixed
// iteration count stops it from choosing its own number of rounds, which would be long for steps
// this slow.
template <class F>
void add(const std::string& name, F f, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), f)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(iterations);
}

// git first, then the program, for each case: the pairs stand side by side in the table.
template <class F>
void add_pair(const std::string& name, F f, int iterations) {
    // f is copied into both lambdas because they run only after add_pair has returned.
    add(
        "git_" + name, [f](benchmark::State& s) { f(s, true); }, iterations);
    add(
        name, [f](benchmark::State& s) { f(s, false); }, iterations);
}

}  // namespace
}  // namespace morvik::bench

int main(int argc, char** argv) {
    using namespace morvik::bench;
    // Has to come before benchmark::Initialize, which gets the shortened argc and argv.
    Options options = read_options(argc, argv);
    // Done before any repository is made, so that generating them does not depend on the machine's
    // git configuration either.
    prepare_environment();
    // Made absolute because git runs with -C in other folders, where a relative origin path would
    // point elsewhere.
    auto root = fs::absolute(options.repos);
    auto stash_tree = fs::absolute(ensure_work_tree(root, {options.files, 1100}));
    // One file in ten changes on the wide branch: 10,000 of the default 100,000.
    auto wide = ensure_wide_branch(root, options.files, options.files / 10);
    auto history = ensure_bench_repo(root, Shape::Linear, options.commits, GraphForm::Default);
    if (stash_tree.empty() || wide.folder.empty()) {
        std::fprintf(stderr, "could not make the work trees under %s\n", root.c_str());
        return 0;
    }
    const std::string path = fs::absolute(history.path).string();
    // The generated history leaves HEAD on an unborn branch; a clone checks out main.
    std::ofstream(history.path / "HEAD") << "ref: refs/heads/main\n";
    const std::string file_url = "file://" + path;
    const fs::path scratch = root / "heavy-ops-scratch";
    add_pair(
        "stash_untracked_and_pop", [=](benchmark::State& s, bool g) { bench_stash(s, stash_tree, g); }, 3);
    add_pair(
        "reset_hard", [=](benchmark::State& s, bool g) { bench_reset(s, wide, g); }, 3);
    add_pair(
        "checkout_branch", [=](benchmark::State& s, bool g) { bench_checkout(s, wide, g); }, 3);
    add_pair(
        "reset_hard_command", [=](benchmark::State& s, bool g) { bench_reset_command(s, wide, g); }, 5);
    add_pair(
        "checkout_command", [=](benchmark::State& s, bool g) { bench_checkout_command(s, wide, g); }, 5);
    add_pair(
        "fetch_nothing_new/path",
        [=](benchmark::State& s, bool g) { bench_fetch(s, path, scratch, g, true); }, 10);
    add_pair(
        "fetch_nothing_new/file_url",
        [=](benchmark::State& s, bool g) { bench_fetch(s, file_url, scratch, g, true); }, 10);
    add_pair(
        "clone/path", [=](benchmark::State& s, bool g) { bench_clone(s, path, scratch, g); }, 5);
    add_pair(
        "clone/file_url", [=](benchmark::State& s, bool g) { bench_clone(s, file_url, scratch, g); }, 2);
    add_pair(
        "fetch_all/path", [=](benchmark::State& s, bool g) { bench_fetch(s, path, scratch, g, false); }, 2);
    add_pair(
        "fetch_all/file_url",
        [=](benchmark::State& s, bool g) { bench_fetch(s, file_url, scratch, g, false); }, 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
