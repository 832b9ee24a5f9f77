/*
 * Checks adding and removing git worktrees against real repositories in temporary folders. Each
 * operation returns a message and the git or shell commands that stand for what it did, and the
 * tests compare those commands as well as the state on disk and git's own listing. The adding
 * tests cover the default folder, the ignore line, the copying of ignored files and LFS content.
 * The removing tests cover the refusals first, then the forced removal and the pruning of a
 * worktree whose folder is gone. Where something is refused, the order of the steps matters,
 * because later checks use the same repository.
 */
#include <gtest/gtest.h>

#include "lfs/lfs_fixture.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"
#include "worktrees/add_worktree.hpp"
#include "worktrees/remove_worktree.hpp"
#include "worktrees/worktree_ignored_entries.hpp"

namespace morvik::worktrees {
namespace {

using test::TempDir;
using test::TempRepo;
namespace fs = std::filesystem;

// The plainest request: an existing branch, no start point, no folder of its own and no ignored
// entries to copy.
AddWorktree for_branch(std::string branch) {
    return AddWorktree{std::move(branch), std::nullopt, std::nullopt, true, {}};
}

TEST(AddWorktree, ASlashedBranchGetsTheDefaultFolderAndTheIgnoreLine) {
    auto repo = TempRepo::with_commits(1);
    repo.git({"branch", "feature/login"});
    // Written without a newline at the end on purpose: an appended line would otherwise join up as
    // "*.log/.worktrees/".
    repo.write(".gitignore", "*.log");
    repo.commit_all("ignore");
    auto added = add_worktree_at(repo.path_text(), for_branch("feature/login"));
    ASSERT_TRUE(added.has_value()) << added.error();
    // The slash in the branch name becomes a dash, so the worktree is one folder below .worktrees
    // and not two.
    const fs::path folder = repo.path() / ".worktrees" / "feature-login";
    EXPECT_EQ(added->message, folder.string());
    // The printf starts with a newline to end the unfinished "*.log" line first.
    EXPECT_EQ(added->commands,
              (std::vector<std::string>{"printf '\\n%s\\n' /.worktrees/ >> .gitignore",
                                        "git worktree add .worktrees/feature-login feature/login"}));
    EXPECT_EQ(test::read_file(repo.path() / ".gitignore"), "*.log\n/.worktrees/\n");
    // The line written by hand starts on a line of its own as well.
    test::TempDir by_hand;
    test::write_file(by_hand / ".gitignore", "*.log");
    test::RunOptions options;
    // The command names .gitignore by a relative path, so it has to run in the folder that holds
    // the file.
    options.cwd = by_hand.path();
    ASSERT_EQ(test::run_program({"/bin/sh", "-c", added->commands.front()}, options).exit_code, 0);
    EXPECT_EQ(test::read_file(by_hand / ".gitignore"), "*.log\n/.worktrees/\n");
    const std::string listed = repo.git({"worktree", "list", "--porcelain"});
    EXPECT_NE(listed.find("worktree " + folder.string() + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("branch refs/heads/feature/login"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / ".git"));

    // ignored already: no change and no printf line
    repo.git({"branch", "other"});
    auto second = add_worktree_at(repo.path_text(), for_branch("other"));
    ASSERT_TRUE(second.has_value()) << second.error();
    // Only git worktree add is left, since the ignore line is there from the first call.
    EXPECT_EQ(second->commands.size(), 1u);
    EXPECT_EQ(test::read_file(repo.path() / ".gitignore"), "*.log\n/.worktrees/\n");
}

TEST(AddWorktree, FoldersNamesAndRefusals) {
    auto repo = TempRepo::with_commits(1);
    TempDir dir;
    const std::string main = repo.path_text();
    EXPECT_EQ(add_worktree_at(main, for_branch("main")).error(), "main is already checked out in " + main);
    EXPECT_EQ(add_worktree_at(main, for_branch("nope")).error(), "no such branch: nope");

    // With a start point the branch is created, hence -b topic and HEAD in the command. The test
    // does not make the folder "a", so adding has to create the parents of the chosen folder.
    AddWorktree created{"topic", "HEAD", (dir / "a" / "tree").string(), true, {}};
    auto first = add_worktree_at(main, created);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(first->commands.back(), "git worktree add -b topic " + (dir / "a" / "tree").string() + " HEAD");
    EXPECT_FALSE(fs::exists(repo.path() / ".gitignore"));  // a custom folder leaves it alone

    repo.git({"branch", "second"});
    auto second =
        add_worktree_at(main, AddWorktree{"second", std::nullopt, (dir / "b" / "tree").string(), false, {}});
    ASSERT_TRUE(second.has_value()) << second.error();
    // Both folders are called tree, and git keeps its data on a worktree under the folder's name.
    // As tree is taken by the first one, the second is kept as tree-2.
    EXPECT_TRUE(fs::exists(repo.path() / ".git" / "worktrees" / "tree-2"));

    // Even an empty folder counts as existing and is refused.
    fs::create_directories(dir / "empty");
    repo.git({"branch", "third"});
    EXPECT_EQ(add_worktree_at(main, AddWorktree{"third", std::nullopt, (dir / "empty").string(), false, {}})
                  .error(),
              (dir / "empty").string() + " already exists: choose another folder");
}

TEST(AddWorktree, IgnoredEntriesAreListedAndCopied) {
    auto repo = TempRepo::with_commits(1);
    repo.write(".gitignore", ".env\nnode_modules/\n/.worktrees/\n");
    repo.commit_all("ignore");
    repo.write(".env", "SECRET=1\n");
    repo.write("node_modules/pkg/index.js", "x\n");
    // No ignore rule matches this file, so it must not show up in the listing below.
    repo.write("config/local.json", "{}\n");
    repo.git({"branch", "topic"});
    auto ignored = worktree_ignored_entries(repo.path_text());
    ASSERT_TRUE(ignored.has_value()) << ignored.error();
    // A file comes with its size, here the 9 bytes of "SECRET=1" and a newline. A folder is marked
    // by a slash at the end and has no size.
    EXPECT_EQ(*ignored,
              (std::vector<FolderEntry>{{".env", false, 9}, {"node_modules/", true, std::nullopt}}));

    AddWorktree request{"topic", std::nullopt, std::nullopt, true, {".env", "node_modules/"}};
    auto added = add_worktree_at(repo.path_text(), request);
    ASSERT_TRUE(added.has_value()) << added.error();
    const fs::path folder = repo.path() / ".worktrees" / "topic";
    EXPECT_EQ(test::read_file(folder / ".env"), "SECRET=1\n");
    EXPECT_EQ(test::read_file(folder / "node_modules/pkg/index.js"), "x\n");
    // There is no printf, because .gitignore already holds the /.worktrees/ line. The slash of
    // "node_modules/" is dropped in both paths of the cp command.
    EXPECT_EQ(added->commands,
              (std::vector<std::string>{"git worktree add .worktrees/topic topic",
                                        "cp -R .env .worktrees/topic/.env",
                                        "cp -R node_modules .worktrees/topic/node_modules"}));
    // from inside the linked worktree: the main tree's entries, never .worktrees
    auto from_linked = worktree_ignored_entries(folder.string());
    ASSERT_TRUE(from_linked.has_value()) << from_linked.error();
    // Still two entries, although .worktrees now exists and is ignored as well.
    EXPECT_EQ(from_linked->size(), 2u);

    // An entry must be a plain path below the folder: going up, an empty text, an absolute path
    // and a "." part are each refused, with the entry quoted as given.
    for (const std::string entry : {"../secrets", "", "/etc/passwd", "a/./b"})
        EXPECT_EQ(copy_ignored_entry(repo.path(), folder, entry).error(),
                  "not a path inside the folder: " + entry);
    // config is not ignored by git, yet it is copied: this function checks the form of the path,
    // not whether git ignores it.
    ASSERT_TRUE(copy_ignored_entry(repo.path(), folder, "config/").has_value());
    EXPECT_EQ(test::read_file(folder / "config/local.json"), "{}\n");
}

// libgit2 writes pointer stubs; every object is in the shared store, so the new worktree gets the
// content, and a lockable file is read-only, as with git-lfs's own checkout.
TEST(AddWorktree, LfsFilesGetTheirContentFromTheSharedStore) {
    // Both patterns go through LFS, but only *.psd is lockable, which is why the read-only check
    // below is on art.psd.
    auto repo =
        test::lfs_repo("*.bin filter=lfs diff=lfs merge=lfs -text\n*.psd filter=lfs -text lockable\n");
    // 200 KiB, far larger than a pointer stub, so reading the same content back proves that the
    // stub was replaced.
    const std::string content = test::content_of(200 * 1024);
    repo.write("big.bin", content);
    repo.write("art.psd", "layers\n");
    repo.commit_all("lfs files");
    repo.git({"branch", "topic"});
    auto added = add_worktree_at(repo.path_text(), for_branch("topic"));
    ASSERT_TRUE(added.has_value()) << added.error();
    const fs::path folder = repo.path() / ".worktrees" / "topic";
    EXPECT_EQ(test::read_file(folder / "big.bin"), content);
    EXPECT_EQ(test::read_file(folder / "art.psd"), "layers\n");
    EXPECT_EQ(fs::status(folder / "art.psd").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(added->commands.back(), "git -C .worktrees/topic lfs checkout");
    // Replacing the stubs rewrites files after the checkout; git must still see them as unchanged.
    EXPECT_EQ(test::run_git(folder, {"status", "--porcelain"}), "");
}

TEST(RemoveWorktree, WorkIsRefusedUnlessForced) {
    auto repo = TempRepo::with_commits(1);
    TempDir dir;
    const fs::path side = dir / "side";
    repo.git({"worktree", "add", "-q", "-b", "side", side.string()});
    // The file is untracked, and that is enough to count as one uncommitted change.
    test::write_file(side / "new.txt", "new\n");
    EXPECT_EQ(remove_worktree_at(repo.path_text(), "side", false).error(),
              side.string() + " has 1 uncommitted change: commit or discard them first, or remove it anyway");
    // Force does not help here: it overrides uncommitted work, not the rule against removing the
    // folder one is in.
    EXPECT_EQ(remove_worktree_at(side.string(), "side", true).error(),
              "this is the folder you're in: open another one to remove it");
    const auto link = side.parent_path() / "side-link";
    // Reached through a symlink, the folder is still recognised as the same one, so comparing the
    // path texts would not be enough.
    std::filesystem::create_directory_symlink(side, link);
    EXPECT_EQ(remove_worktree_at(link.string(), "side", true).error(),
              "this is the folder you're in: open another one to remove it");
    std::filesystem::remove(link);
    EXPECT_EQ(remove_worktree_at(repo.path_text(), "nope", false).error(), "no such worktree: nope");
    // A lock also holds against force, so it has to be lifted before the removal below can
    // succeed.
    repo.git({"worktree", "lock", side.string()});
    EXPECT_EQ(remove_worktree_at(repo.path_text(), "side", true).error(),
              "side is locked (git worktree lock): unlock it with git first");
    repo.git({"worktree", "unlock", side.string()});

    // new.txt is still there, so this removal succeeds only because force is true, and the
    // reported command carries --force to match.
    auto removed = remove_worktree_at(repo.path_text(), "side", true);
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_EQ(removed->message, "Removed the worktree " + side.string() + ".");
    EXPECT_EQ(removed->commands, (std::vector<std::string>{"git worktree remove --force " + side.string()}));
    EXPECT_FALSE(fs::exists(side));
    EXPECT_EQ(repo.git({"worktree", "list", "--porcelain"}).find(side.string()), std::string::npos);
}

// A lock file in the worktree's git folder is a git program at work there: its folder stays.
TEST(RemoveWorktree, ALockFileOfTheWorktreeRefusesItsRemoval) {
    auto repo = TempRepo::with_commits(1);
    TempDir dir;
    const fs::path side = dir / "side";
    repo.git({"worktree", "add", "-q", "-b", "side", side.string()});
    test::write_file(side / "new.txt", "new\n");
    for (const char* lock : {"index.lock", "HEAD.lock"}) {
        // A linked worktree's index and HEAD are kept in the main repository, under
        // .git/worktrees/side, so that is where their lock files appear.
        const fs::path lock_file = repo.path() / ".git" / "worktrees" / "side" / lock;
        test::write_file(lock_file, "");
        // Taken before the attempt, to show afterwards that a refusal changed nothing in git's
        // records.
        const std::string listed = repo.git({"worktree", "list", "--porcelain"});
        EXPECT_EQ(remove_worktree_at(repo.path_text(), "side", true).error(),
                  "unable to create '" + lock_file.string() +
                      "': File exists: another git program may be running in this repository; when none is, "
                      "remove that file and try again")
            << lock;
        // Even with force, the refusal comes before any file is deleted.
        EXPECT_EQ(test::read_file(side / "new.txt"), "new\n");
        EXPECT_EQ(repo.git({"worktree", "list", "--porcelain"}), listed);
        // Removed so that the next round meets only its own lock, and so that the removal after
        // the loop finds none.
        fs::remove(lock_file);
    }
    ASSERT_TRUE(remove_worktree_at(repo.path_text(), "side", true).has_value());
}

TEST(RemoveWorktree, AWorktreeWhoseFolderIsGoneIsPruned) {
    auto repo = TempRepo::with_commits(1);
    TempDir dir;
    const fs::path gone = dir / "gone";
    repo.git({"worktree", "add", "-q", "-b", "gone", gone.string()});
    // Deleted without telling git, which still has the worktree in its records.
    fs::remove_all(gone);
    // No force is needed, as there is no folder left that could hold uncommitted work.
    auto removed = remove_worktree_at(repo.path_text(), "gone", false);
    ASSERT_TRUE(removed.has_value()) << removed.error();
    // With the folder gone only the record has to be cleared, so the command is a prune and not a
    // remove.
    EXPECT_EQ(removed->commands, (std::vector<std::string>{"git worktree prune"}));
    EXPECT_FALSE(fs::exists(repo.path() / ".git" / "worktrees" / "gone"));
}

}  // namespace
}  // namespace morvik::worktrees
