// A submodule's own work (an edited and an untracked file in it) under every operation that
// rewrites the work tree, for each kind that can take the submodule's place and back: where git
// keeps the submodule's folder the operation leaves what git leaves, and where git would delete
// the work the operation is refused with nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "git/change_fixtures.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/reset.hpp"
#include "git/kept/kept_restore.hpp"
#include "git/stash_fixtures.hpp"
#include "git/stashes/stash.hpp"
#include "git/submodule_kinds.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

using test::OtherKind;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// An operation that moves the work tree to the commit named `target`, and git's line for it.
struct MoveTo {
    const char* name;
    std::function<Status(const TempRepo&, const std::string&)> run;
    std::string git_line;  // the target follows
};

const MoveTo moves[] = {
    {"hard reset",
     [](const TempRepo& repo, const std::string& target) -> Status {
         auto done = reset_branch(repo.path_text(), repo.git({"rev-parse", target}).substr(0, 40), "hard");
         if (!done) return fail(done.error());
         return {};
     },
     "git reset -q --hard "},
    {"checkout",
     [](const TempRepo& repo, const std::string& target) -> Status {
         auto done = checkout_target(repo.path_text(), CommitTarget{target});
         if (!done) return fail(done.error());
         return {};
     },
     "git checkout -q --detach "},
};

// The operation leaves what git leaves a twin, or, where git fails or loses the submodule's work,
// is refused and changes nothing.
void expect_as_git_or_refused(const TempRepo& repo, const MoveTo& move, const std::string& target,
                              bool git_loses_work) {
    const std::string before = repo_state(repo.path());
    ReplayCopy twin{repo.path()};
    std::string by_git;
    bool git_failed = false;
    try {
        by_git = twin.replay({move.git_line + target});
    } catch (const std::exception&) {
        git_failed = true;
    }
    auto done = move.run(repo, target);
    test::drop_kept_work(repo);
    if (git_failed || git_loses_work) {
        ASSERT_FALSE(done.has_value()) << "git " << (git_failed ? "refuses" : "loses the submodule's work");
        EXPECT_EQ(repo_state(repo.path()), before);
        return;
    }
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(repo_state(repo.path()), by_git);
    EXPECT_NO_THROW(repo.git({"fsck", "--strict", "--no-progress"}));
}

TEST(SubmoduleWork, MovingFromASubmoduleToAnotherKindKeepsItsWork) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (const auto& move : moves)
        for (OtherKind kind : test::other_kinds)
            for (bool with_work : {true, false}) {
                SCOPED_TRACE(std::string(move.name) + " to " + test::other_kind_name(kind) +
                             (with_work ? ", with work" : ", clean"));
                auto repo = test::submodule_over(sub, kind, with_work);
                expect_as_git_or_refused(repo, move, "other", with_work && test::replaces_the_folder(kind));
            }
}

// The folder that takes the submodule's place holds a file of the submodule's own name.
TEST(SubmoduleWork, AFolderWhoseFileMeetsTheSubmodulesFileOverwritesNoWork) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (const auto& move : moves)
        for (bool with_work : {true, false}) {
            SCOPED_TRACE(std::string(move.name) + (with_work ? ", with work" : ", clean"));
            auto repo = test::submodule_over(sub, OtherKind::Folder, with_work, "file1.txt");
            expect_as_git_or_refused(repo, move, "other", with_work);
        }
}

TEST(SubmoduleWork, MovingFromAnotherKindToASubmoduleWritesWhatGitWrites) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (const auto& move : moves)
        for (OtherKind kind : test::other_kinds) {
            SCOPED_TRACE(std::string(move.name) + " from " + test::other_kind_name(kind));
            auto repo = TempRepo::empty();
            repo.write("other.txt", "other\n");
            repo.commit_all("base");
            test::add_submodule(repo, sub);
            repo.commit_all("submodule");
            repo.git({"tag", "sub"});
            repo.git({"rm", "-rq", "p"});
            test::make_other(repo, kind);
            repo.commit_all("other kind");
            // Work of the user's in the folder, which git leaves untracked.
            if (kind == OtherKind::Folder) repo.write("p/loose.txt", "loose\n");
            expect_as_git_or_refused(repo, move, "sub", false);
        }
}

// The submodule stays a submodule, moved or not: nothing in it is touched.
TEST(SubmoduleWork, ASubmoduleThatStaysKeepsItsWork) {
    const TempRepo sub = TempRepo::with_commits(2);
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        auto repo = TempRepo::empty();
        repo.write("other.txt", "other\n");
        test::add_submodule(repo, sub);
        repo.commit_all("submodule");
        test::run_git(repo.path() / "p", {"checkout", "-q", "HEAD~1"});
        repo.write("other.txt", "changed\n");
        repo.commit_all("submodule moved");
        test::give_submodule_work(repo);
        expect_as_git_or_refused(repo, move, "HEAD~1", false);
    }
}

using Discard = Result<equiv::Outcome> (*)(const std::string&,
                                           const std::optional<std::vector<std::string>>&);

// HEAD has "p" as the kind; a submodule was added over it. Discarding all changes puts HEAD's
// kind back as git's hard reset does, or refuses where that would delete the submodule's work;
// discarding the unstaged changes leaves the staged submodule and its work.
TEST(SubmoduleWork, BothDiscardsOfASubmoduleAddedOverAnotherKindKeepItsWork) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (Discard discard : {&discard_paths, &discard_unstaged_paths})
        for (OtherKind kind : test::other_kinds)
            for (bool with_work : {true, false}) {
                const bool all = discard == &discard_paths;
                SCOPED_TRACE(std::string(all ? "all changes" : "unstaged changes") + ", over " +
                             test::other_kind_name(kind) + (with_work ? ", with work" : ", clean"));
                auto repo = test::submodule_added_over(sub, kind);
                if (with_work) test::give_submodule_work(repo);
                const std::string before = repo_state(repo.path());
                ReplayCopy twin{repo.path()};
                auto done = discard(repo.path_text(), std::nullopt);
                test::drop_kept_work(repo);
                if (!all) {
                    ASSERT_TRUE(done.has_value()) << done.error();
                    EXPECT_EQ(repo_state(repo.path()), before);
                } else if (with_work && test::replaces_the_folder(kind)) {
                    ASSERT_FALSE(done.has_value());
                    EXPECT_EQ(repo_state(repo.path()), before);
                } else {
                    ASSERT_TRUE(done.has_value()) << done.error();
                    EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard"}));
                }
            }
}

// The state without the stash's own commit, which holds who made it and when.
std::string without_stash_ref(const std::string& state) {
    static const std::regex stash_line{"refs/stash [^\n]*\n"};
    return std::regex_replace(state, stash_line, "");
}

// HEAD has "p" as the kind; a submodule with work of its own was added over it and is stashed:
// the stash's reset leaves the submodule's folder where git's leaves it, or refuses where it
// would delete the submodule's work.
TEST(SubmoduleWork, StashingASubmoduleAddedOverAnotherKindKeepsItsWork) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (OtherKind kind : test::other_kinds) {
        SCOPED_TRACE(std::string("over ") + test::other_kind_name(kind));
        auto repo = test::submodule_added_over(sub, kind);
        test::give_submodule_work(repo);
        const std::string before = repo_state(repo.path());
        ReplayCopy twin{repo.path()};
        auto saved = stash(repo.path_text(), "", StashUntracked::Included, "", "");
        if (test::replaces_the_folder(kind)) {
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(repo_state(repo.path()), before);
            continue;
        }
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(without_stash_ref(repo_state(repo.path())),
                  without_stash_ref(twin.replay({"git stash push -q -u"})));
    }
}

// The index and the work tree of a state, without the references an operation kept.
std::string index_and_work(const std::string& state) {
    return state.substr(state.find("index:"));
}

// A kept tip of the checked-out branch from before the submodule came, put back: the clean
// submodule's folder stays, as git's reset to that commit leaves it.
TEST(SubmoduleWork, PuttingBackABranchFromBeforeASubmoduleLeavesItsFolder) {
    const TempRepo sub = TempRepo::with_commits(1);
    auto repo = TempRepo::empty();
    repo.write("other.txt", "other\n");
    const std::string before_submodule = repo.commit_all("base");
    test::add_submodule(repo, sub);
    repo.commit_all("submodule");
    repo.git({"update-ref", "refs/morvik/backup/main/1", before_submodule});
    ReplayCopy twin{repo.path()};
    auto restored = restore_kept_ref(repo.path_text(), "refs/morvik/backup/main/1");
    ASSERT_TRUE(restored.has_value()) << restored.error();
    EXPECT_EQ(index_and_work(repo_state(repo.path())),
              index_and_work(twin.replay({"git reset -q --hard " + before_submodule})));
}

// HEAD's submodule with work of its own, and a change beside it: both discards leave the
// submodule as git leaves it.
TEST(SubmoduleWork, BothDiscardsLeaveACommittedSubmodulesWork) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (Discard discard : {&discard_paths, &discard_unstaged_paths}) {
        auto repo = TempRepo::empty();
        repo.write("other.txt", "other\n");
        test::add_submodule(repo, sub);
        repo.commit_all("submodule");
        test::give_submodule_work(repo);
        repo.write("other.txt", "changed\n");
        ReplayCopy twin{repo.path()};
        auto done = discard(repo.path_text(), std::nullopt);
        ASSERT_TRUE(done.has_value()) << done.error();
        test::drop_kept_work(repo);
        EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard"}));
    }
}

// A stash made by git that takes the submodule away (or puts one in its place), popped over a
// clean checkout: the pop leaves what git's pop leaves.
TEST(SubmoduleWork, PoppingAStashBetweenASubmoduleAndAnotherKindLeavesWhatGitLeaves) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (OtherKind kind : test::other_kinds)
        for (bool to_submodule : {false, true}) {
            SCOPED_TRACE(std::string(test::other_kind_name(kind)) +
                         (to_submodule ? " to submodule" : " from submodule"));
            auto repo = TempRepo::empty();
            repo.write("other.txt", "other\n");
            if (to_submodule) {
                test::make_other(repo, kind);
                repo.commit_all("other kind");
                if (kind != OtherKind::Nothing) repo.git({"rm", "-rq", "p"});
                fs::remove_all(repo.path() / "p");
                test::add_submodule(repo, sub);
            } else {
                test::add_submodule(repo, sub);
                repo.commit_all("submodule");
                repo.git({"rm", "-rq", "p"});
                test::make_other(repo, kind);
            }
            repo.git({"stash", "push", "-q", "-u"});
            if (!to_submodule) repo.git({"-c", "protocol.file.allow=always", "submodule", "update", "-q"});
            ReplayCopy twin{repo.path()};
            const std::string before = repo_state(repo.path());
            // git's push leaves a new submodule's folder, and a pop is refused over anything there.
            const bool clean = repo.git({"status", "--porcelain"}).empty();
            std::string by_git;
            try {
                by_git = twin.replay({"git stash pop -q"});
            } catch (const std::exception&) {
            }
            auto popped = apply_stash(repo.path_text(), 0, StashApply::Pop);
            if (!clean || by_git.empty()) {
                ASSERT_FALSE(popped.has_value());
                EXPECT_EQ(repo_state(repo.path()), before);
                continue;
            }
            ASSERT_TRUE(popped.has_value()) << popped.error();
            EXPECT_EQ(test::without_side_commit_ids(repo_state(repo.path())),
                      test::without_side_commit_ids(by_git));
        }
}

}  // namespace
}  // namespace morvik::git
