// One path changing its kind (file, executable file, link, folder, submodule) under a hard reset and
// under both discards: the work tree and the index end as git leaves a twin of the repository.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "git/change_fixtures.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/reset.hpp"
#include "git/kept/kept_refs.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

enum class Kind { File, Executable, Link, Folder };

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::File:
            return "file";
        case Kind::Executable:
            return "executable";
        case Kind::Link:
            return "link";
        case Kind::Folder:
            return "folder";
    }
    return "";
}

// "p" made anew as the kind; the link points at a tracked file, so a write through it shows.
void make_p(const TempRepo& repo, Kind kind) {
    const fs::path p = repo.path() / "p";
    fs::remove_all(p);
    switch (kind) {
        case Kind::File:
            repo.write("p", "file\n");
            break;
        case Kind::Executable:
            repo.write("p", "executable\n");
            fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
            break;
        case Kind::Link:
            fs::create_symlink("other.txt", p);
            break;
        case Kind::Folder:
            repo.write("p/inner.txt", "inner\n");
            break;
    }
}

constexpr Kind kinds[] = {Kind::File, Kind::Executable, Kind::Link, Kind::Folder};

// Every ordered pair of different kinds.
void for_each_pair(const std::function<void(Kind from, Kind to)>& check) {
    for (Kind from : kinds)
        for (Kind to : kinds)
            if (from != to) {
                SCOPED_TRACE(std::string(kind_name(from)) + " to " + kind_name(to));
                check(from, to);
            }
}

// A commit with "p" as `to`; the answer is its id.
std::string commit_with(const TempRepo& repo, Kind kind, const std::string& message) {
    make_p(repo, kind);
    return repo.commit_all(message);
}

TempRepo repo_with_other() {
    auto repo = TempRepo::empty();
    repo.write("other.txt", "other\n");
    return repo;
}

TEST(TypeChanges, AHardResetWritesTheTargetsKindAsGitDoes) {
    for_each_pair([](Kind from, Kind to) {
        auto repo = repo_with_other();
        const std::string target = commit_with(repo, to, "to");
        commit_with(repo, from, "from");
        ReplayCopy twin{repo.path()};
        auto reset = reset_branch(repo.path_text(), target, "hard");
        ASSERT_TRUE(reset.has_value()) << reset.error();
        EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard " + target}));
        EXPECT_EQ(test::read_file(repo.path() / "other.txt"), "other\n");
    });
}

// The new kind staged over the committed one: the reset puts back what HEAD holds.
TEST(TypeChanges, AHardResetOverAStagedKindWritesWhatGitWrites) {
    for_each_pair([](Kind from, Kind to) {
        auto repo = repo_with_other();
        const std::string head = commit_with(repo, to, "committed");
        make_p(repo, from);
        repo.git({"add", "-A"});
        ReplayCopy twin{repo.path()};
        auto reset = reset_branch(repo.path_text(), head, "hard");
        ASSERT_TRUE(reset.has_value()) << reset.error();
        EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard " + head}));
        EXPECT_EQ(test::read_file(repo.path() / "other.txt"), "other\n");
    });
}

// "p" as a submodule, checked out, of a repository of its own beside the fixture.
std::string commit_submodule(const TempRepo& repo, const TempRepo& sub) {
    fs::remove_all(repo.path() / "p");
    repo.git({"add", "-A"});
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.path_text(), "p"});
    return repo.commit_all("submodule");
}

std::string commit_over_submodule(const TempRepo& repo, Kind kind) {
    repo.git({"rm", "-q", "p"});
    return commit_with(repo, kind, "over the submodule");
}

TEST(TypeChanges, AHardResetBetweenASubmoduleAndAnotherKindWritesWhatGitWrites) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (Kind other : kinds) {
        for (bool to_submodule : {true, false}) {
            SCOPED_TRACE(std::string(kind_name(other)) +
                         (to_submodule ? " to submodule" : " from submodule"));
            auto repo = repo_with_other();
            std::string target;
            if (to_submodule) {
                repo.commit_all("base");
                target = commit_submodule(repo, sub);
                commit_over_submodule(repo, other);
            } else {
                target = commit_with(repo, other, "to");
                commit_submodule(repo, sub);
            }
            ReplayCopy twin{repo.path()};
            auto reset = reset_branch(repo.path_text(), target, "hard");
            ASSERT_TRUE(reset.has_value()) << reset.error();
            // git leaves the submodule's files in a folder that takes its place, untracked.
            EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard " + target}));
        }
    }
}

using Discard = Result<equiv::Outcome> (*)(const std::string&,
                                           const std::optional<std::vector<std::string>>&);

// Every change discarded (nothing is staged): the repository ends as git's reset and clean leave
// a twin, the tracked file a link pointed at untouched.
void expect_discarded_as_by_git(const TempRepo& repo, Discard discard) {
    ReplayCopy twin{repo.path()};
    auto discarded = discard(repo.path_text(), std::nullopt);
    ASSERT_TRUE(discarded.has_value()) << discarded.error();
    test::drop_kept_work(repo);
    EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard", "git clean -q -f -d"}));
    EXPECT_EQ(test::read_file(repo.path() / "other.txt"), "other\n");
}

TEST(TypeChanges, BothDiscardsPutBackTheCommittedKindAsGitDoes) {
    for (Discard discard : {&discard_paths, &discard_unstaged_paths}) {
        for_each_pair([&](Kind from, Kind to) {
            auto repo = repo_with_other();
            commit_with(repo, to, "committed");
            make_p(repo, from);
            expect_discarded_as_by_git(repo, discard);
        });
    }
}

// A tracked a.txt replaced by a link A.txt where names are compared without case.
TEST(TypeChanges, ALinkOfAnotherCaseReplacesTheFileWhereCaseIsIgnored) {
    auto repo = TempRepo::empty();
    repo.git({"config", "core.ignorecase", "true"});
    repo.write("a.txt", "a\n");
    repo.write("other.txt", "other\n");
    const std::string committed = repo.commit_all("a");
    fs::remove(repo.path() / "a.txt");
    fs::create_symlink("other.txt", repo.path() / "A.txt");
    {
        ReplayCopy twin{repo.path()};
        auto discarded = discard_paths(repo.path_text(), std::nullopt);
        ASSERT_TRUE(discarded.has_value()) << discarded.error();
        test::drop_kept_work(repo);
        EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard", "git clean -q -f -d"}));
    }
    fs::remove(repo.path() / "a.txt");
    fs::remove(repo.path() / "A.txt");
    fs::create_symlink("other.txt", repo.path() / "A.txt");
    ReplayCopy twin{repo.path()};
    // As the reset command does: the work is kept first.
    auto kept = keep_uncommitted_work(repo.path_text());
    ASSERT_TRUE(kept.has_value()) << kept.error();
    ASSERT_TRUE(kept->has_value());
    EXPECT_EQ(repo.git({"ls-tree", (*kept)->refname}).substr(0, 6), "120000");  // A.txt as a link
    auto reset = reset_branch(repo.path_text(), committed, "hard");
    ASSERT_TRUE(reset.has_value()) << reset.error();
    test::drop_kept_work(repo);
    EXPECT_EQ(repo_state(repo.path()), twin.replay({"git reset -q --hard " + committed}));
}

// The submodule's checkout replaced by another kind of path; its commits stay in .git/modules.
TEST(TypeChanges, BothDiscardsPutBackACommittedSubmodulesPlaceAsGitDoes) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (Discard discard : {&discard_paths, &discard_unstaged_paths}) {
        for (Kind from : kinds) {
            SCOPED_TRACE(std::string(kind_name(from)) + " to submodule");
            auto repo = repo_with_other();
            repo.commit_all("base");
            commit_submodule(repo, sub);
            make_p(repo, from);
            expect_discarded_as_by_git(repo, discard);
        }
    }
}

}  // namespace
}  // namespace morvik::git
