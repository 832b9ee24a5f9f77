#include "git/commits/commit_node_cache.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <ranges>
#include <sstream>

#include "core/json_writer.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/commits/commit_nodes.hpp"
#include "git/commits/commit_nodes_merge.hpp"
#include "git/history/capped_walk.hpp"
#include "git/history/history_order.hpp"
#include "git/history/log_history.hpp"
#include "git/history/remote_holders.hpp"
#include "git/opening/open_repo.hpp"
#include "git/random_history_fixture.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/snapshot/snapshot.hpp"
#include "support/temp_dir.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::GraphForm;
using test::oid_of;

// Leaves no folder set behind for the other tests.
struct CacheFolder {
    test::TempDir dir;
    fs::path folder = dir / "commit-nodes";
    CacheFolder() { set_cache_folder(folder); }
    ~CacheFolder() { set_cache_folder(std::nullopt); }
    // The repository's file of this kind; empty when none.
    fs::path file(const std::string& kind = "nodes") const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == "." + kind) return entry.path();
        return {};
    }
    // As a new start of the program: nothing remembered in memory.
    void restart() const { set_cache_folder(folder); }
};

// Remote branches for the history's tips, two branches tracking them, plain packs (fast-import's
// own, with commits stored as deltas, for no graph) and a loose commit on top, which is never cached.
void prepare(const test::TempRepo& repo, GraphForm form) {
    repo.git({"remote", "add", "origin", "/nowhere"});
    repo.git({"config", "branch.b0.remote", "origin"});
    repo.git({"config", "branch.b0.merge", "refs/heads/r1"});
    repo.git({"config", "branch.b3.remote", "origin"});
    repo.git({"config", "branch.b3.merge", "refs/heads/r4"});
    repo.git({"update-ref", "refs/remotes/origin/b6", "refs/remotes/origin/r1"});
    if (form != GraphForm::None) repo.git({"repack", "-adf", "--window=0"});
    std::string loose =
        repo.git({"commit-tree", "refs/heads/b0^{tree}", "-p", "refs/heads/b0", "-m", "loose"});
    repo.git({"update-ref", "refs/heads/b0", loose.substr(0, loose.size() - 1)});
}

test::TempRepo repository_of(const test::RandomHistory& history, GraphForm form) {
    auto repo = test::TempRepo::empty();
    make_repository(repo, history, form);
    prepare(repo, form);
    return repo;
}

// Every answer drawn from the commit nodes: the snapshot (ahead and behind, the remote branch
// table, tags), the status counts, every commit's count and which remote tips hold it, and the
// log's order.
std::string answers_of(const test::TempRepo& repo) {
    forget_cached_answers();
    std::ostringstream out;
    auto opened = open_repo_at(repo.path_text());
    if (!opened) return "open failed: " + opened.error();
    auto snapshot = build_repo_snapshot(opened->get(), repo.path_text(), nullptr);
    out << (snapshot ? json::write_json(*snapshot, json::Layout::Compact) : snapshot.error()) << "\n";
    auto status = repo_status(repo.path_text());
    if (status) out << status->ahead << " " << status->behind << " " << status->unpushed_branches << "\n";
    std::vector<git_oid> all, remotes;
    for (const auto& line : std::views::split(repo.git({"rev-list", "--all"}), '\n'))
        if (!line.empty()) all.push_back(oid_of(std::string(line.begin(), line.end())));
    for (const auto& line :
         std::views::split(repo.git({"for-each-ref", "--format=%(objectname)", "refs/remotes"}), '\n'))
        if (!line.empty()) remotes.push_back(oid_of(std::string(line.begin(), line.end())));
    CommitNodes nodes(opened->get());
    CappedReach reach(nodes);
    for (const auto& id : all) out << reach.count(id, 1'000'000).value_or(0) << " ";
    auto holders = RemoteHolders::explore(nodes, all, remotes);
    for (const auto& id : all)
        for (std::size_t r = 0; r < remotes.size(); ++r) out << holders.holds(id, r);
    out << "\n";
    auto start = log_start_points(opened->get());
    if (!start) return "no start points: " + start.error();
    auto graph = CommitGraph::open(opened->get());
    auto sorted = sort_history(opened->get(), start->pushes, graph ? &*graph : nullptr, {});
    if (!sorted) return "no order: " + sorted.error();
    for (const auto& id : sorted->ids) out << git_oid_tostr_s(&id) << " ";
    return out.str();
}

// The cached file against git: each read commit's parents and time as git lists them, its level
// one above its highest parent's.
void expect_file_agrees_with_git(const test::TempRepo& repo, const fs::path& file) {
    ASSERT_FALSE(file.empty()) << "no file was cached";
    auto table = CommitNodesView::of_bytes(test::read_file(file));
    ASSERT_TRUE(table.has_value()) << "the cached file does not read sound";
    std::map<std::string, std::pair<std::string, std::string>> git_says;  // id: time, parents
    // Every commit the repository holds, reachable or not: a moved branch leaves its old commits.
    std::vector<std::string> show{"show", "-s", "--format=%H %ct %P"};
    std::istringstream objects(
        repo.git({"cat-file", "--batch-all-objects", "--batch-check=%(objecttype) %(objectname)"}));
    for (std::string type, id; objects >> type >> id;)
        if (type == "commit") show.push_back(id);
    std::istringstream log(repo.git(show));
    for (std::string id, time, parents; log >> id >> time && std::getline(log, parents);)
        git_says[id] = {time, parents.empty() ? "" : parents.substr(1)};
    std::size_t read = 0;
    for (std::uint32_t at = 0; at < table->size(); ++at) {
        if (!table->is_read(at)) continue;
        ++read;
        std::string id = git_oid_tostr_s(&table->id(at));
        ASSERT_TRUE(git_says.contains(id)) << id;
        std::string parents;
        std::uint32_t highest = 0;
        bool known = true;
        for (std::uint32_t p : table->parents_at(at)) {
            parents += (parents.empty() ? "" : " ") + std::string(git_oid_tostr_s(&table->id(p)));
            highest = std::max(highest, table->level(p));
            known = known && table->level(p) != 0;
        }
        EXPECT_EQ(parents, git_says[id].second) << id;
        EXPECT_EQ(std::to_string(table->time(at)), git_says[id].first) << id;
        if (known) {
            EXPECT_EQ(table->level(at), highest + 1) << id;
        }
    }
    EXPECT_GT(read, 0u);
}

// A merge that adds nothing: the earlier file's nodes as they were.
struct NothingRead final : ReadCommits {
    std::uint32_t node_count() const override { return 0; }
    bool is_read(std::uint32_t) const override { return false; }
    const git_oid& id(std::uint32_t) const override { return none; }
    std::int64_t time(std::uint32_t) const override { return 0; }
    std::span<const std::uint32_t> parents(std::uint32_t) const override { return {}; }
    std::uint32_t known_level(std::uint32_t) const override { return 0; }
    git_oid none{};
};

void replace_file(const fs::path& file, const std::string& bytes) {
    fs::remove_all(file);
    test::write_file(file, bytes);
}

// The ways a cached file can be wrong; each is passed over, answers stay the same and a sound file
// is written in its place.
const struct {
    const char* name;
    bool answers_too;  // made for the answers' file as well as the nodes'
    std::function<void(const fs::path&)> damage;
} damages[] = {
    {"cut in half", true, [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
    {"one byte changed", true,
     [](const fs::path& f) {
         std::string bytes = test::read_file(f);
         bytes[bytes.size() / 3] ^= 0x20;
         replace_file(f, bytes);
     }},
    {"empty", true, [](const fs::path& f) { replace_file(f, ""); }},
    {"another version", true,
     [](const fs::path& f) {
         std::string bytes = test::read_file(f);
         bytes[8] = 9;  // the version after the magic
         replace_file(f, bytes);
     }},
    {"a sound nodes file of another repository", false,
     [](const fs::path& f) {
         auto table = CommitNodesView::of_bytes(test::read_file(f));
         replace_file(
             f, encode_commit_nodes(merge_commit_nodes(&*table, NothingRead{}, "/elsewhere/.git/", {})));
     }},
};

// Answers are the same with no file cached, the file written by the first opening, read back by a
// later start, and damaged in each way; on random histories (several roots, octopus merges, clocks
// running backwards) without a graph, in packs of whole commits or deltas, and with a graph
// describing half the history.
TEST(CommitNodeCache, AnswersAreTheSameWithTheFileAbsentPresentOrDamaged) {
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (GraphForm form : {GraphForm::None, GraphForm::NoneRepacked, GraphForm::PartialVersion2}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", graph " << form_name(form));
            std::mt19937 rng(seed);
            auto history = test::random_history(rng, 120 + 40 * seed);
            auto repo = repository_of(history, form);
            const std::string expected = answers_of(repo);  // no folder: nothing cached
            CacheFolder cached;
            EXPECT_EQ(answers_of(repo), expected) << "the first opening";
            expect_file_agrees_with_git(repo, cached.file());
            cached.restart();
            EXPECT_EQ(answers_of(repo), expected) << "a later start";
            for (const auto& d : damages)
                for (const std::string kind : {"nodes", "answers"}) {
                    if (kind == "answers" && !d.answers_too) continue;
                    SCOPED_TRACE(kind + " file " + d.name);
                    fs::path file = cached.file(kind);
                    ASSERT_FALSE(file.empty());
                    d.damage(file);
                    std::string damaged = test::read_file(file);
                    cached.restart();
                    EXPECT_EQ(answers_of(repo), expected);
                    EXPECT_NE(test::read_file(file), damaged) << "not written anew";
                    EXPECT_TRUE(CommitNodesView::of_bytes(test::read_file(cached.file())).has_value());
                }
            for (const std::string kind : {"nodes", "answers"}) {
                fs::path file = cached.file(kind);
                fs::remove(file);
                fs::create_directory(file);  // cannot be read or replaced
                cached.restart();
                EXPECT_EQ(answers_of(repo), expected) << "a folder in place of the " << kind << " file";
            }
        }
}

// The nodes are read where the file's bytes are, so every length and offset in the file must be
// checked before it is trusted: cut at any length, or with any byte changed (the padding between
// the columns too), a file reads as none, and whole it reads as what was written.
TEST(CommitNodeCache, AFileCutAnywhereOrChangedAnywhereReadsAsNone) {
    std::mt19937 rng(13);
    auto repo = repository_of(test::random_history(rng, 120), GraphForm::NoneRepacked);
    CacheFolder cached;
    answers_of(repo);
    ASSERT_FALSE(cached.file().empty());
    const std::string bytes = test::read_file(cached.file());
    auto whole = CommitNodesView::of_bytes(bytes);
    ASSERT_TRUE(whole.has_value());
    EXPECT_GT(whole->size(), 0u);
    EXPECT_EQ(whole->file_size(), bytes.size());
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(CommitNodesView::of_bytes(bytes.substr(0, length)).has_value()) << "cut at " << length;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] ^= 0x01;
        EXPECT_FALSE(CommitNodesView::of_bytes(changed).has_value()) << "byte " << at << " changed";
    }
}

// A cached file of a history since rewritten (every branch force-pushed to new commits, the old ones
// pruned by gc) names packs that are gone: it is passed over, in the process that read it and
// after a restart, and the new history's answers are as without any file.
TEST(CommitNodeCache, AFileOfARewrittenHistoryIsPassedOver) {
    std::mt19937 rng(7);
    auto first = test::random_history(rng, 150);
    auto second = test::random_history(rng, 150);
    for (auto& c : second.commits) c.time += 7;  // other commits under the same names
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "in the same process");
        auto repo = repository_of(first, GraphForm::NoneRepacked);
        CacheFolder cached;
        answers_of(repo);
        ASSERT_FALSE(cached.file().empty());
        make_repository(repo, second, GraphForm::None);
        repo.git({"update-ref", "refs/remotes/origin/b6", "refs/remotes/origin/r1"});
        repo.git({"reflog", "expire", "--expire=now", "--all"});
        repo.git({"-c", "gc.writeCommitGraph=false", "gc", "--prune=now", "--quiet"});
        repo.git({"repack", "-adf", "--window=0"});
        set_cache_folder(std::nullopt);
        const std::string expected = answers_of(repo);
        set_cache_folder(cached.folder);
        if (!restart) answers_of(repo);  // remembers the old file in memory
        if (restart) cached.restart();
        EXPECT_EQ(answers_of(repo), expected);
        expect_file_agrees_with_git(repo, cached.file());
    }
}

// A fetch brings a pack of new commits on top of the cached ones and moves the branches there: the
// file takes them in beside what it held, and a later start answers as without any file.
TEST(CommitNodeCache, ANewPackIsTakenIntoTheCacheFile) {
    std::mt19937 rng(5);
    auto repo = repository_of(test::random_history(rng, 150), GraphForm::NoneRepacked);
    CacheFolder cached;
    answers_of(repo);
    std::vector<std::string> old;
    std::istringstream listed(repo.git({"rev-list", "--all"}));
    for (std::string id; listed >> id;) old.push_back(id);
    auto more = test::random_history(rng, 60);
    for (auto& c : more.commits) {
        c.name[0] = 'n';
        for (auto& parent : c.parents) parent[0] = 'n';
        if (c.parents.empty()) c.parents.push_back(old[rng() % old.size()]);
        c.time += 5000;
    }
    auto made = test::import_history(repo, more.commits);
    // Onto the newest commits, which reach most of the new ones.
    int newest = 59;
    for (const char* name : {"refs/heads/b0", "refs/remotes/origin/r1", "refs/tags/t2", "refs/heads/b3"})
        repo.git({"update-ref", name, made.at("n" + std::to_string(newest--))});
    set_cache_folder(std::nullopt);
    const std::string expected = answers_of(repo);
    auto cached_before = CommitNodesView::of_bytes(test::read_file(cached.file()));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        cached.restart();
        EXPECT_EQ(answers_of(repo), expected);
        expect_file_agrees_with_git(repo, cached.file());
    }
    auto cached_after = CommitNodesView::of_bytes(test::read_file(cached.file()));
    ASSERT_TRUE(cached_before && cached_after);
    EXPECT_EQ(cached_after->packs().size(), 2u);
    for (const auto& id : cached_before->ids()) EXPECT_TRUE(cached_after->position(id)) << "dropped";
}

// Two processes opening the same repository at once, each reading and writing the one file, give
// the answers of no file at all, whether the file is there to start with or not.
TEST(CommitNodeCache, TwoProcessesAtOnceGiveTheSameAnswers) {
    std::mt19937 rng(11);
    auto history = test::random_history(rng, 200);
    auto repo = repository_of(history, GraphForm::NoneRepacked);
    const std::string expected = answers_of(repo);
    CacheFolder cached;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (round % 2 == 0) fs::remove_all(cached.folder);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                cached.restart();
                bool same = true;
                for (int i = 0; i < 3; ++i) same = same && answers_of(repo) == expected;
                _exit(same ? 0 : 1);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child's answers differ";
        }
        cached.restart();
        EXPECT_EQ(answers_of(repo), expected);
    }
}

// What git keeps out of: a shallow clone's parents are cut, so it keeps no file; and nothing is
// written into the repository itself.
TEST(CommitNodeCache, KeepsNothingForAShallowCloneAndNothingInTheRepository) {
    std::mt19937 rng(3);
    auto history = test::random_history(rng, 120);
    auto origin = repository_of(history, GraphForm::NoneRepacked);
    CacheFolder cached;
    std::string before = origin.git({"status", "--porcelain", "--ignored"});
    auto listing = [&] {
        std::string names;
        for (const auto& entry : fs::recursive_directory_iterator(origin.path() / ".git"))
            names += entry.path().string() + "\n";
        return names;
    };
    std::string files = listing();
    answers_of(origin);
    EXPECT_FALSE(cached.file().empty());
    EXPECT_EQ(listing(), files);
    EXPECT_EQ(origin.git({"status", "--porcelain", "--ignored"}), before);

    fs::remove_all(cached.folder);
    test::TempDir dir;
    test::run_git(dir.path(), {"clone", "-q", "--depth=5", "--no-single-branch",
                               "file://" + origin.path_text(), "shallow"});
    auto opened = open_repo_at((dir / "shallow").string());
    ASSERT_TRUE(opened.has_value());
    auto snapshot = build_repo_snapshot(opened->get(), (dir / "shallow").string(), nullptr);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(cached.file().empty());
}

}  // namespace
}  // namespace morvik::git
