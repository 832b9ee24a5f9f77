// Random work trees and random edits: the change list, the changed-file count, the file diffs and
// the kept work agree with git, whole and with the work folder's scan cut into parts, and the
// process never dies.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/status_oracle.hpp"
#include "git/work_tree/changed_file_count.hpp"
#include "git/work_tree/working_changes.hpp"
#include "git/work_tree/working_file_diff.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::run_git;

class Dice {
public:
    explicit Dice(unsigned seed) : rng_(seed) {}
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    bool one_in(std::size_t n) { return below(n) == 0; }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

private:
    std::mt19937 rng_;
};

// Names that sort around "/": a stem, then with ".", "-" (below "/") and "0" (above it) after it.
const std::vector<std::string> stems = {"a", "b"};
const std::vector<std::string> suffixes = {"", ".c", "-y", "0"};
const std::vector<std::string> attribute_lines = {
    "* text\n",    "*.c eol=lf\n", "* eol=lf\n", "*-y ident\n", "* ident\n",
    "*0 binary\n", "a* -text\n",   "* -text\n",  "b* binary\n", "*.c text\n",
};

std::string random_name(Dice& dice) {
    return dice.pick(stems) + dice.pick(suffixes);
}

// Empty a quarter of the time; else a few lines, some ending in CRLF, one perhaps without an end.
std::string random_content(Dice& dice, std::size_t& serial) {
    if (dice.one_in(4)) return "";
    std::string text;
    const std::size_t lines = 1 + dice.below(6);
    for (std::size_t i = 0; i < lines; ++i)
        text += fmt::format("line {} of {}{}", i, serial, dice.one_in(4) ? "\r\n" : "\n");
    if (dice.one_in(5)) text += "no end";
    ++serial;
    return text;
}

struct Tree {
    fs::path root;
    std::size_t serial = 0;
    std::vector<std::string> files;    // relative paths of regular files written
    std::vector<std::string> folders;  // relative paths of folders made
};

void write_tree(Dice& dice, Tree& tree, const std::string& folder, int depth) {
    const std::size_t entries = 2 + dice.below(5);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string path = (folder.empty() ? "" : folder + "/") + random_name(dice);
        if (fs::exists(tree.root / path)) continue;
        if (depth < 3 && dice.one_in(3)) {
            fs::create_directories(tree.root / path);
            tree.folders.push_back(path);
            write_tree(dice, tree, path, depth + 1);
        } else {
            test::write_file(tree.root / path, random_content(dice, tree.serial));
            tree.files.push_back(path);
        }
    }
    if (dice.one_in(2)) {
        std::string attributes;
        for (std::size_t i = 0, n = 1 + dice.below(2); i < n; ++i) attributes += dice.pick(attribute_lines);
        test::write_file(tree.root / folder / ".gitattributes", attributes);
    }
}

// A file of the tree that is a regular file now (its place may have become a folder).
const std::string* existing_file(Dice& dice, const Tree& tree) {
    if (tree.files.empty()) return nullptr;
    const std::string& path = dice.pick(tree.files);
    return fs::is_regular_file(tree.root / path) ? &path : nullptr;
}

// One random edit of the work tree, or of the index (stage some paths).
void edit(Dice& dice, Tree& tree) {
    const fs::path& root = tree.root;
    switch (dice.below(8)) {
        case 0:
        case 1:  // modify
            if (auto* path = existing_file(dice, tree))
                test::write_file(root / *path, random_content(dice, tree.serial));
            break;
        case 2:  // truncate to empty
            if (auto* path = existing_file(dice, tree)) test::write_file(root / *path, "");
            break;
        case 3:  // delete
            if (auto* path = existing_file(dice, tree)) fs::remove(root / *path);
            break;
        case 4: {  // add an untracked file, perhaps in a new folder
            std::string folder = tree.folders.empty() || dice.one_in(3) ? "" : dice.pick(tree.folders);
            if (!folder.empty() && !fs::is_directory(root / folder)) break;
            std::string path = (folder.empty() ? "" : folder + "/") + random_name(dice);
            if (dice.one_in(3) && !fs::exists(root / path)) path += "/" + random_name(dice);
            if (fs::exists(root / path)) break;
            test::write_file(root / path, random_content(dice, tree.serial));
            tree.files.push_back(path);
            break;
        }
        case 5: {  // a file becomes a folder
            const std::string* file = existing_file(dice, tree);
            if (!file) break;
            const std::string path = *file;
            fs::remove(root / path);
            test::write_file(root / path / random_name(dice), random_content(dice, tree.serial));
            tree.folders.push_back(path);
            break;
        }
        case 6: {  // a folder becomes a file
            if (tree.folders.empty()) break;
            const std::string path = dice.pick(tree.folders);
            if (!fs::is_directory(root / path)) break;
            fs::remove_all(root / path);
            test::write_file(root / path, random_content(dice, tree.serial));
            tree.files.push_back(path);
            break;
        }
        case 7: {  // stage some paths as they are now; a folder's deletions with it
            std::vector<std::string> args{"add", "-A", "--"};
            for (std::size_t i = 0, n = 1 + dice.below(3); i < n; ++i) {
                const auto& paths = dice.one_in(3) && !tree.folders.empty() ? tree.folders : tree.files;
                if (const std::string& path = dice.pick(paths); fs::exists(fs::symlink_status(root / path)))
                    args.push_back(path);
            }
            if (args.size() > 3) run_git(root, args);
            break;
        }
    }
}

// A repository holding more index entries than one part of the scan takes; each round starts
// again from its one commit, whose files stay as they are so that no round reads them again.
void make_filler(const fs::path& repo) {
    fs::create_directories(repo);
    run_git(repo, {"init", "-q"});
    for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 210; ++f)
            test::write_file(repo / fmt::format("fill/d{}/f{:03}", d, f), "filler\n");
    run_git(repo, {"add", "-A"});
    run_git(repo, {"commit", "-q", "-m", "filler"});
    run_git(repo, {"tag", "filler"});
}

void start_round(const fs::path& repo) {
    run_git(repo, {"reset", "-q", "--hard", "filler"});
    run_git(repo, {"clean", "-q", "-d", "-f", "-f", "-x"});
}

void expect_agreement_with_git(const fs::path& repo) {
    const std::string path = repo.string();
    auto changes = working_changes(path);
    ASSERT_TRUE(changes) << changes.error();
    const test::Sides git = test::porcelain_sides(repo);
    // Of several identical files (empty ones) staged as deleted, libgit2 and git may pair different
    // ones with a staged addition as its rename; no round of these seeds stages such a tie.
    test::expect_same_sides(*changes, git);
    auto unstaged_counts = test::numstat(repo, {});
    for (const auto& change : changes->unstaged) {
        SCOPED_TRACE(change.path);
        if (unstaged_counts.contains(change.path)) {
            EXPECT_EQ(test::counts_of(change), unstaged_counts[change.path]);
        }
        auto rows = working_file_diff(path, change.path, WorkingSide::Unstaged);
        EXPECT_TRUE(rows) << rows.error();
    }
    auto status = repo_status(path);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->changed_files, git.entries);
    auto opened = open_repo_at(path);
    ASSERT_TRUE(opened);
    for (std::size_t parts : {1u, 40u}) {
        SCOPED_TRACE(fmt::format("{} parts", parts));
        auto in_parts = working_changes_in_parts(path, parts);
        ASSERT_TRUE(in_parts) << in_parts.error();
        EXPECT_EQ(*in_parts, *changes);
        auto count = changed_file_count_in_parts(opened->get(), parts);
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, git.entries);
    }
}

// The kept work holds every file of the work tree as git stages it.
void expect_work_kept_as_git_stages_it(const fs::path& repo) {
    auto kept = keep_uncommitted_work(repo.string());
    ASSERT_TRUE(kept) << kept.error();
    if (!*kept) return;
    std::vector<std::string> files;
    for (const auto& file :
         test::lines_of(run_git(repo, {"ls-files", "--cached", "--others", "--exclude-standard"})))
        if (fs::is_regular_file(repo / file)) files.push_back(file);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());  // a conflict's stages
    std::vector<std::string> hash_args{"hash-object", "--"};
    hash_args.insert(hash_args.end(), files.begin(), files.end());
    const auto ids = test::lines_of(run_git(repo, hash_args));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < files.size() && i < ids.size(); ++i)
        expected.push_back(ids[i] + "\t" + files[i]);
    EXPECT_EQ(test::lines_of(
                  run_git(repo, {"ls-tree", "-r", "--format=%(objectname)%x09%(path)", (*kept)->refname})),
              expected);
}

TEST(WorkTreeStatusProperty, RandomTreesAndEditsAgreeWithGit) {
    test::TempDir dir;
    const fs::path repo = dir.path() / "repo";
    make_filler(repo);
    const std::vector<std::string> autocrlf = {"false", "input", "true"};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        std::fprintf(stderr, "work tree status property: seed %u\n", seed);  // named even if the process dies
        Dice dice(seed);
        start_round(repo);
        run_git(repo, {"config", "core.autocrlf", dice.pick(autocrlf)});
        Tree tree{repo, 0, {}, {}};
        write_tree(dice, tree, "", 0);
        run_git(repo, {"add", "-A"});
        run_git(repo, {"commit", "-q", "-m", "random tree"});
        for (std::size_t i = 0, n = 4 + dice.below(10); i < n; ++i) edit(dice, tree);
        expect_agreement_with_git(repo);
        expect_work_kept_as_git_stages_it(repo);
    }
}

}  // namespace
}  // namespace morvik::git
