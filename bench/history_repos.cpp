// Generating the benchmark histories with git fast-import, and their commit-graph forms.
#include "history_repos.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <deque>
#include <map>
#include <stdexcept>

#include "import_stream.hpp"
#include "run_quietly.hpp"

namespace morvik::bench {
namespace {

// Builds bare repositories with synthetic histories and keeps them on disk for later runs.
// ensure_bench_repo is the way in: generate streams one base repository without a commit-graph,
// choosing a generator by shape, and derive makes a hard-linked copy with the wanted graph. The
// generators pass commits to an ImportStream and use the marks it returns as parents and as
// targets of references. For the shapes with tracked branches, configure then adds the remote and
// upstreams, and has to follow the same plans and names as the generators. A stamp file written
// last tells a complete repository from a half-made one.
constexpr std::uint64_t tag_every = 1000;
// Features open at the same time, each on its own branch, feature-00 to feature-39.
constexpr unsigned feature_slots = 40;
// Only the newest merged topics get a remote reference; older ones are dropped from the front of
// the queue.
constexpr unsigned remote_topics_kept = 200;

// Spreads 256 files over 16 folders: 37 gives d02/f05.txt, since 37 / 16 is 2 and 37 % 16 is 5.
// From 256 on the paths repeat.
std::string file_path(std::uint32_t n) {
    return fmt::format("d{:02}/f{:02}.txt", n / 16 % 16, n % 16);
}

// A single line of commits. recent holds the last four marks: the back is the next parent, and the
// front ends up as origin/main, three commits behind the tip, or at the first commit of a shorter
// history. It needs at least one commit.
void generate_linear(ImportStream& stream, std::uint64_t commits) {
    Random random;
    std::deque<std::uint64_t> recent;
    for (std::uint64_t i = 0; i < commits; ++i) {
        std::vector<std::uint64_t> parents;
        if (!recent.empty()) parents.push_back(recent.back());
        FileWrite write{file_path(random.below(256)), fmt::format("line {}\n", i)};
        auto mark = stream.commit("refs/heads/main", parents, {write}, fmt::format("Change {}", i),
                                  authors[random.below(authors.size())]);
        // i counts from 0, so the thousandth commit, i = 999, gets v1.
        if ((i + 1) % tag_every == 0) stream.point(fmt::format("refs/tags/v{}", (i + 1) / tag_every), mark);
        recent.push_back(mark);
        if (recent.size() > 4) recent.pop_front();
    }
    stream.point("refs/remotes/origin/main", recent.front());
}

// A topic branch from its fork to its merge. Once length reaches target it is merged, and its slot
// gets a new Feature with the next serial.
struct Feature {
    std::uint64_t serial = 0;
    std::uint64_t tip = 0;  // 0: not forked from main yet
    std::uint32_t length = 0;
    std::uint32_t target = 0;
    // Keyed by path, so a file written twice keeps only its last content, as on the branch's tip.
    std::map<std::string, std::string> changes;  // what the merge brings into main
};

// Each pass adds a commit to main or to one of the open features, and a feature that reaches its
// target is merged at once. Merges count as commits too, so the total is exactly the number asked
// for.
void generate_branchy(ImportStream& stream, std::uint64_t commits) {
    Random random;
    std::uint64_t serial = 0;
    // The target lies between 3 and 80 commits, as below(78) gives 0 to 77.
    auto new_feature = [&] { return Feature{++serial, 0, 0, 3 + random.below(78), {}}; };
    std::vector<Feature> features(feature_slots);
    for (auto& f : features) f = new_feature();
    std::deque<std::pair<std::uint64_t, std::uint64_t>> merged;  // serial, tip
    std::uint64_t main_tip = 0, main_commits = 0, origin_main = 0;
    for (std::uint64_t count = 0; count < commits;) {
        const char* author = authors[random.below(authors.size())];
        FileWrite write{file_path(random.below(256)), fmt::format("line {}\n", count)};
        // The first commit has to go to main, since a feature needs something to fork from. After
        // that about 30 in 100 passes do.
        if (main_tip == 0 || random.below(100) < 30) {
            std::vector<std::uint64_t> parents;
            if (main_tip) parents.push_back(main_tip);
            main_tip = stream.commit("refs/heads/main", parents, {write},
                                     fmt::format("Change {} on main", count), author);
            ++count;
            if (++main_commits % tag_every == 0)
                stream.point(fmt::format("refs/tags/v{}", main_commits / tag_every), main_tip);
            continue;
        }
        unsigned slot = random.below(feature_slots);
        Feature& f = features[slot];
        std::string ref = fmt::format("refs/heads/feature-{:02}", slot);
        // A new feature forks from main's present tip, a running one continues from its own. A
        // reused slot keeps its branch name; the old tip was merged into main by then, so the
        // branch still moves to a descendant.
        f.tip = stream.commit(ref, {f.tip ? f.tip : main_tip}, {write},
                              fmt::format("Change {} on topic {}", count, f.serial), author);
        f.changes[write.path] = write.content;
        ++count;
        // The length goes up first in any case. When this commit was the last one asked for, the
        // merge is left out: with commits at 100 it would be number 101.
        if (++f.length < f.target || count == commits) continue;
        // Fast-import takes a merge's tree from the first parent, here main, so the feature's
        // files have to be written again in the merge commit.
        std::vector<FileWrite> brought;
        for (const auto& [path, content] : f.changes) brought.push_back({path, content});
        // Taken before the merge, so origin/main stays behind main by at least the last merge.
        origin_main = main_tip;
        main_tip = stream.commit("refs/heads/main", {main_tip, f.tip}, brought,
                                 fmt::format("Merge topic {}", f.serial), author);
        ++count;
        merged.emplace_back(f.serial, f.tip);
        if (merged.size() > remote_topics_kept) merged.pop_front();
        f = new_feature();
    }
    for (const auto& [topic, tip] : merged)
        stream.point(fmt::format("refs/remotes/origin/topic-{}", topic), tip);
    // 0 means that no feature was merged; origin/main then equals main.
    stream.point("refs/remotes/origin/main", origin_main ? origin_main : main_tip);
}

// Branches forked along main, tags on main, remote-only branches.
struct BranchPlan {
    std::uint32_t branches;
    std::uint32_t tags;
    std::uint32_t remote_only;
    std::uint64_t fork_window;  // forks and remote-only branches on main's last commits only; 0: anywhere
};

// generate and configure both read these plans, so the references and the upstreams in the
// configuration agree.
constexpr BranchPlan many_branches_plan{5000, 5000, 200, 0};
constexpr BranchPlan typical_plan{30, 100, 50, 500};

std::string branch_name(std::uint32_t b) {
    return fmt::format("topic-{:04}", b);
}

// Returns the marks oldest first, so an index is a position on main. random comes by reference so
// that the caller's later draws continue the sequence.
std::vector<std::uint64_t> generate_main(ImportStream& stream, std::uint64_t commits, Random& random) {
    std::vector<std::uint64_t> main;
    for (std::uint64_t i = 0; i < commits; ++i) {
        std::vector<std::uint64_t> parents;
        if (!main.empty()) parents.push_back(main.back());
        FileWrite write{file_path(random.below(256)), fmt::format("line {}\n", i)};
        main.push_back(stream.commit("refs/heads/main", parents, {write}, fmt::format("Change {}", i),
                                     authors[random.below(authors.size())]));
    }
    return main;
}

// Pushed branches (four in five) are tracked: equal to origin's, one commit ahead, or one behind.
void generate_many_branches(ImportStream& stream, std::uint64_t commits, const BranchPlan& plan) {
    Random random;
    std::vector<std::uint64_t> main = generate_main(stream, commits, random);
    for (std::uint32_t t = 0; t < plan.tags; ++t) {
        // Spreads the tags evenly from the first commit on: with 100 tags on 10,000 commits, tag 1
        // sits at index 100 and tag 99 at 9,900. With more tags than commits, several share one.
        std::uint64_t at = main[t * main.size() / plan.tags];
        if (t % 2 == 0)
            stream.point(fmt::format("refs/tags/v{}", t), at);
        else
            stream.tag(fmt::format("release-{}", t), at, authors[t % authors.size()]);
    }
    auto fork_point = [&]() -> std::uint64_t {
        auto size = static_cast<std::uint32_t>(main.size());
        if (plan.fork_window == 0) return main[random.below(size)];
        // Counts back from the tip: with a window of 500 on 10,000 commits the index lies between
        // 9,500 and 9,999. The minimum keeps it in range when main is shorter than the window.
        return main[size - 1 -
                    random.below(
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(plan.fork_window, size)))];
    };
    for (std::uint32_t b = 0; b < plan.branches; ++b) {
        std::string name = branch_name(b);
        // The fork point comes first, so there is a mark before the tip even on a branch with a
        // single commit; case 3 below relies on that.
        std::vector<std::uint64_t> line{fork_point()};
        for (std::uint32_t c = 0, n = 1 + random.below(3); c < n; ++c) {
            FileWrite write{file_path(random.below(256)), fmt::format("{} {}\n", name, c)};
            line.push_back(stream.commit("refs/heads/" + name, {line.back()}, {write},
                                         fmt::format("Work {} on {}", c, name),
                                         authors[random.below(authors.size())]));
        }
        std::string remote = "refs/remotes/origin/" + name;
        // The remainder decides how the branch stands to origin's: 1 and 2 equal, 3 one ahead, 4
        // one behind. configure skips the same b % 5 == 0 when it writes upstreams, so the two
        // have to change together.
        switch (b % 5) {
            case 0:
                break;  // not pushed
            case 3:
                stream.point(remote, line[line.size() - 2]);
                break;
            case 4:
                stream.commit(remote, {line.back()}, {{file_path(b % 256), "theirs\n"}},
                              fmt::format("Their work on {}", name), authors[b % authors.size()]);
                break;
            default:
                stream.point(remote, line.back());
        }
    }
    for (std::uint32_t r = 0; r < plan.remote_only; ++r)
        stream.point(fmt::format("refs/remotes/origin/old-{:03}", r), fork_point());
    // Three commits behind the tip: index 9,996 of 10,000. Main has to have at least four commits.
    stream.point("refs/remotes/origin/main", main[main.size() - 4]);
}

std::string feature_name(std::uint32_t b) {
    return fmt::format("feature-{:03}", b);
}

// Every feature is one commit on top of main's tip and is pushed as it is. configure gives them
// origin's main as upstream, not their own remote branch, so each is one commit ahead of its
// upstream.
void generate_pushed_features(ImportStream& stream, std::uint64_t commits, std::uint32_t branches) {
    Random random;
    std::vector<std::uint64_t> main = generate_main(stream, commits, random);
    for (std::uint64_t t = tag_every; t <= main.size(); t += tag_every)
        stream.point(fmt::format("refs/tags/v{}", t / tag_every), main[t - 1]);
    stream.point("refs/remotes/origin/main", main.back());
    for (std::uint32_t b = 0; b < branches; ++b) {
        std::string name = feature_name(b);
        FileWrite write{file_path(random.below(256)), fmt::format("{}\n", name)};
        auto tip = stream.commit("refs/heads/" + name, {main.back()}, {write}, "Work on " + name,
                                 authors[random.below(authors.size())]);
        stream.point("refs/remotes/origin/" + name, tip);
    }
}

void append_origin(std::FILE* config, const std::filesystem::path& repo) {
    std::fprintf(config,
                 "[remote \"origin\"]\n\turl = /nonexistent/origin.git\n"
                 "\tfetch = +refs/heads/*:refs/remotes/origin/*\n");
    // The references were packed before this, so the folder may not exist as loose files any more.
    std::filesystem::create_directories(repo / "refs" / "remotes" / "origin");
    std::FILE* head = std::fopen((repo / "refs" / "remotes" / "origin" / "HEAD").c_str(), "w");
    if (!head) throw std::runtime_error("cannot write origin/HEAD");
    std::fprintf(head, "ref: refs/remotes/origin/main\n");
    std::fclose(head);
}

// Git finds the tracking reference by passing this merge name through the fetch line of
// append_origin: refs/heads/main becomes refs/remotes/origin/main.
void append_upstream(std::FILE* config, const std::string& branch, const std::string& upstream) {
    std::fprintf(config, "[branch \"%s\"]\n\tremote = origin\n\tmerge = refs/heads/%s\n", branch.c_str(),
                 upstream.c_str());
}

// The remote and the upstreams, which fast-import cannot write.
void configure(const std::filesystem::path& repo, Shape shape, std::uint32_t branches) {
    // Opened for appending, which keeps the settings git init wrote.
    std::FILE* config = std::fopen((repo / "config").c_str(), "a");
    if (!config) throw std::runtime_error("cannot write the configuration");
    append_origin(config, repo);
    if (shape == Shape::PushedFeatures) {
        append_upstream(config, "main", "main");
        for (std::uint32_t b = 0; b < branches; ++b) append_upstream(config, feature_name(b), "main");
    } else {
        const BranchPlan& plan = shape == Shape::Typical ? typical_plan : many_branches_plan;
        if (shape == Shape::Typical) append_upstream(config, "main", "main");
        for (std::uint32_t b = 0; b < plan.branches; ++b)
            if (b % 5 != 0) append_upstream(config, branch_name(b), branch_name(b));
    }
    std::fclose(config);
}

// The name holds what tells the repositories apart, such as linear-10000-graph-v1.git. The branch
// count appears only for PushedFeatures, as the other shapes do not use it.
std::filesystem::path repo_folder(const std::filesystem::path& folder, Shape shape, std::uint64_t commits,
                                  GraphForm graph, std::uint32_t branches) {
    std::string name = fmt::format("{}-{}", shape_name(shape), commits);
    if (shape == Shape::PushedFeatures) name = fmt::format("{}-{}-{}", shape_name(shape), branches, commits);
    if (graph != GraphForm::None) name += "-graph-" + graph_form_name(graph);
    return folder / (name + ".git");
}

// A folder with this file is reused as it stands. The folder name says nothing of the plans or the
// generators' code, so after changing those the old folders have to be deleted, the derived copies
// as well as the base.
const char* const stamp = "morvik-bench-ready";

void generate(const std::filesystem::path& repo, Shape shape, std::uint64_t commits, std::uint32_t branches) {
    // A folder without a stamp may be left from a run that broke off, so it is cleared first.
    std::filesystem::remove_all(repo);
    run_or_throw({"git", "init", "-q", "--bare", repo.string()});
    ImportStream stream{repo};
    if (shape == Shape::Linear)
        generate_linear(stream, commits);
    else if (shape == Shape::Branchy)
        generate_branchy(stream, commits);
    else if (shape == Shape::PushedFeatures)
        generate_pushed_features(stream, commits, branches);
    else
        generate_many_branches(stream, commits, shape == Shape::Typical ? typical_plan : many_branches_plan);
    // The import has to end before pack-refs, so that all references are there to be packed.
    stream.finish();
    // As a real repository keeps most of its references.
    run_or_throw({"git", "--git-dir=" + repo.string(), "pack-refs", "--all"});
    if (shape != Shape::Linear && shape != Shape::Branchy) configure(repo, shape, branches);
}

void derive(const std::filesystem::path& base, const std::filesystem::path& repo, GraphForm graph) {
    std::filesystem::remove_all(repo);
    // Hard links share the pack; the graph is written beside it through a new file.
    run_or_throw({"cp", "-al", base.string(), repo.string()});
    // The copy brought the base's stamp along, which would mark this repository as complete before
    // its graph is written. Removing the link leaves the base's own stamp in place.
    std::filesystem::remove(repo / stamp);
    std::vector<std::string> write{"git", "--git-dir=" + repo.string()};
    // The -c setting holds for this one command and has to stand before the subcommand.
    if (graph == GraphForm::Version1) {
        write.push_back("-c");
        write.push_back("commitGraph.generationVersion=1");
    }
    for (const char* a : {"commit-graph", "write", "--reachable"}) write.push_back(a);
    run_or_throw(write);
}

}  // namespace

// These names are part of the folder names, so changing one makes existing repositories go unfound
// and be generated again.
std::string shape_name(Shape shape) {
    switch (shape) {
        case Shape::Linear:
            return "linear";
        case Shape::Branchy:
            return "branchy";
        case Shape::ManyBranches:
            return "branches";
        case Shape::Typical:
            return "typical";
        default:
            return "pushed-features";
    }
}

std::string graph_form_name(GraphForm form) {
    switch (form) {
        case GraphForm::None:
            return "none";
        case GraphForm::Default:
            return "default";
        default:
            return "v1";
    }
}

// The base comes first whatever form is asked for, as the graph forms are copied from it. For
// GraphForm::None both folder names are the same and the second step is skipped.
BenchRepo ensure_bench_repo(const std::filesystem::path& folder, Shape shape, std::uint64_t commits,
                            GraphForm graph, std::uint32_t branches) {
    auto base = repo_folder(folder, shape, commits, GraphForm::None, branches);
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(base / stamp)) {
        std::fprintf(stderr, "generating %s ...\n", base.c_str());
        generate(base, shape, commits, branches);
        // Written only after generate has returned; an exception on the way leaves no stamp, and
        // the next run starts over.
        std::FILE* f = std::fopen((base / stamp).c_str(), "w");
        if (f) std::fclose(f);
    }
    auto repo = repo_folder(folder, shape, commits, graph, branches);
    if (graph != GraphForm::None && !std::filesystem::exists(repo / stamp)) {
        std::fprintf(stderr, "writing the %s commit-graph of %s ...\n", graph_form_name(graph).c_str(),
                     base.c_str());
        derive(base, repo, graph);
        std::FILE* f = std::fopen((repo / stamp).c_str(), "w");
        if (f) std::fclose(f);
    }
    return {shape, commits, graph, repo};
}

}  // namespace morvik::bench
