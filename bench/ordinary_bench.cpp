// repo_status and working_changes on the ordinary repository (a fresh clone, then with a
// commit-graph) and on the 100,000-file work tree by its real path, a link and a relative path,
// each timed in turn with `git status --porcelain` on the same folder: medians of the pairs.
//
//     morvik_ordinary_bench [--repos=FOLDER] [--pairs=15] [--ordinary-only] [--folder=REPOSITORY]
//
// --folder: repo_status on that repository alone (git's own, cloned), nothing generated.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/json_writer.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/libgit2_options.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/work_tree/working_changes.hpp"
#include "ordinary_repo.hpp"
#include "run_quietly.hpp"
#include "work_tree_repo.hpp"

namespace morvik::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    fs::path repos = "bench-repos";
    int pairs = 15;
    bool wide = true;  // the 100,000-file work tree too
    fs::path folder;   // a given repository alone
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.starts_with("--repos=")) options.repos = a.substr(8);
        if (a.starts_with("--pairs=")) options.pairs = std::stoi(a.substr(8));
        if (a == "--ordinary-only") options.wide = false;
        if (a.starts_with("--folder=")) options.folder = a.substr(9);
    }
    return options;
}

double time_ms(const std::function<void()>& run) {
    auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One case: the program's call and git's, alternating, after one untimed run of each.
void compare(const std::string& name, const fs::path& folder, const std::function<void()>& ours, int pairs) {
    auto git = [&] {
        if (run_quietly({"git", "-C", folder.string(), "status", "--porcelain"}) != 0)
            std::fprintf(stderr, "git status failed in %s\n", folder.c_str());
    };
    git();
    ours();
    std::vector<double> mine, theirs, ratios;
    for (int p = 0; p < pairs; ++p) {
        theirs.push_back(time_ms(git));
        mine.push_back(time_ms(ours));
        ratios.push_back(mine.back() / theirs.back());
    }
    std::printf("| %s | %.1f ms | %.1f ms | %.2f× |\n", name.c_str(), median(mine), median(theirs),
                median(ratios));
    std::fflush(stdout);
}

std::function<void()> repo_status_of(const fs::path& folder) {
    return [folder] {
        auto status = git::repo_status(folder.string());
        if (!status) std::fprintf(stderr, "repo_status: %s\n", status.error().c_str());
    };
}

std::function<void()> working_changes_of(const fs::path& folder) {
    return [folder] {
        auto changes = git::working_changes(folder.string());
        if (!changes) return (void)std::fprintf(stderr, "working_changes: %s\n", changes.error().c_str());
        auto reply = json::write_json(*changes, json::Layout::Compact);
        if (reply.empty()) std::fprintf(stderr, "working_changes: no reply\n");
    };
}

}  // namespace
}  // namespace morvik::bench

int main(int argc, char** argv) {
    using namespace morvik::bench;
    namespace fs = std::filesystem;
    Options options = read_options(argc, argv);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    // As the program sets libgit2 up at start: without it every object read is hashed again.
    morvik::git::set_libgit2_options();
    std::printf("| case | program | `git status --porcelain` | ratio |\n|---|---|---|---|\n");
    if (!options.folder.empty()) {
        compare("`repo_status`, " + options.folder.string(), options.folder, repo_status_of(options.folder),
                options.pairs);
        return 0;
    }
    for (auto graph : {GraphForm::None, GraphForm::Default}) {
        fs::path folder = ensure_ordinary_repo(options.repos, graph);
        std::string form = graph == GraphForm::None ? "fresh clone" : "with a commit-graph";
        compare("`repo_status`, ordinary repository, " + form, folder, repo_status_of(folder), options.pairs);
        compare("`working_changes`, ordinary repository, " + form, folder, working_changes_of(folder),
                options.pairs);
    }
    if (!options.wide) return 0;
    fs::path wide = fs::absolute(ensure_work_tree(options.repos, WorkTreeShape{}));
    if (wide.empty()) return 0;
    auto link = wide.parent_path() / (wide.filename().string() + "-link");
    std::error_code ignored;
    if (!fs::is_symlink(link, ignored)) fs::create_directory_symlink(wide, link, ignored);
    auto relative = fs::relative(wide, ignored);
    compare("`repo_status`, 100,000 files, real path", wide, repo_status_of(wide), options.pairs);
    compare("`repo_status`, 100,000 files, through a link", wide, repo_status_of(link), options.pairs);
    compare("`repo_status`, 100,000 files, relative path", wide, repo_status_of(relative), options.pairs);
    compare("`working_changes`, 100,000 files", wide, working_changes_of(wide), options.pairs);
    return 0;
}
