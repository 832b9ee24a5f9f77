// Random work trees with submodules (changed, with untracked files, nested) under random hard
// resets, checkouts, both discards and a stash saved and popped, each beside git on a twin: no
// byte inside a submodule that git keeps is lost, and the repository stays sound.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "git/changes/checkout.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/reset.hpp"
#include "git/random_work_trees.hpp"
#include "git/stashes/stash.hpp"
#include "support/replay.hpp"

namespace morvik::git {
namespace {

using test::RandomWorkTree;
using test::ReplayCopy;

// An operation of ours and git's lines for it, on the work tree and a commit of its history.
struct Operation {
    const char* name;
    std::function<void(const std::string& path, const std::string& commit)> ours;
    std::function<std::string(const std::string& commit)> git;
};

const Operation operations[] = {
    {"hard reset", [](const std::string& p, const std::string& c) { (void)reset_branch(p, c, "hard"); },
     [](const std::string& c) { return "git reset -q --hard " + c; }},
    {"checkout",
     [](const std::string& p, const std::string& c) { (void)checkout_target(p, CommitTarget{c}); },
     [](const std::string& c) { return "git checkout -q --detach " + c; }},
    {"discard of every change",
     [](const std::string& p, const std::string&) { (void)discard_paths(p, std::nullopt); },
     [](const std::string&) { return std::string{"git reset -q --hard"}; }},
    {"discard of the unstaged changes",
     [](const std::string& p, const std::string&) { (void)discard_unstaged_paths(p, std::nullopt); },
     [](const std::string&) { return std::string{"git checkout -q -- ."}; }},
    {"stash saved and popped",
     [](const std::string& p, const std::string&) {
         if (stash(p, "", StashUntracked::Included, "", "")) (void)apply_stash(p, 0, StashApply::Pop);
     },
     [](const std::string&) { return std::string{"git stash push -q -u && git stash pop -q"}; }},
};

TEST(SubmoduleWorkProperty, NoOperationLosesWorkInASubmoduleThatGitKeeps) {
    const test::SubmoduleSources sources;
    for (unsigned seed = 1; seed <= 32; ++seed) {
        std::mt19937 random{seed};
        RandomWorkTree tree{sources, random, 3};
        const Operation& operation = operations[random() % std::size(operations)];
        const std::string& commit = tree.other_commit();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + operation.name + " to " + commit.substr(0, 7) +
                     " over " + tree.description());
        const auto before = tree.submodule_files();
        ReplayCopy twin{tree.repo().path()};
        try {
            twin.replay({operation.git(commit)});
        } catch (const std::exception&) {
            // git refused part way: what it left is what it keeps
        }
        operation.ours(tree.repo().path_text(), commit);
        const auto kept_by_git = tree.submodule_files_in(twin.path());
        const auto ours = tree.submodule_files();
        for (const auto& [path, bytes] : before) {
            auto by_git = kept_by_git.find(path);
            if (by_git == kept_by_git.end() || by_git->second != bytes) continue;
            auto left = ours.find(path);
            EXPECT_TRUE(left != ours.end() && left->second == bytes) << path << " lost";
        }
        EXPECT_NO_THROW(tree.repo().git({"fsck", "--strict", "--no-progress"}));
    }
}

}  // namespace
}  // namespace morvik::git
