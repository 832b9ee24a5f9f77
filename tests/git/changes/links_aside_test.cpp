// Links set aside while a checkout writes: recorded before the first one moves, so that after the
// process is killed the next operation puts them back or names where they are; set aside within
// the work tree's file system when the git folder is on another one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "git/base/handles.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/reset.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/kept/kept_links.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"
#include "support/folder_listing.hpp"
#include "support/run_program.hpp"
#include "support/small_disk.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::TempRepo;

// The leftovers of setting aside: folders named for it in the git folder or the work tree.
std::vector<fs::path> aside_folders(const fs::path& git_folder, const fs::path& work) {
    std::vector<fs::path> found;
    for (const auto& parent : {git_folder, work})
        for (const auto& entry : fs::directory_iterator(parent))
            if (entry.path().filename().string().starts_with(".morvik-links-")) found.push_back(entry.path());
    return found;
}

// Sets the links aside in a child process that is then killed before it can put them back.
void set_aside_and_die(const std::string& path, const std::vector<std::string>& links) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto repo = open_repo_at(path);
        if (!repo) ::_exit(2);
        auto aside = LinksAside::set_aside(repo->get(), git_repository_workdir(repo->get()), links);
        if (!aside) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

struct LinkedRepo {
    TempRepo repo = TempRepo::empty();
    fs::path outside = repo.path().parent_path() / "outside";
    LinkedRepo() {
        repo.write("a.txt", "a\n");
        repo.write("dir/f.txt", "f\n");
        repo.commit_all("one");
        test::write_file(outside / "a.txt", "outside a\n");
        test::write_file(outside / "dir/f.txt", "outside f\n");
        fs::remove(repo.path() / "a.txt");
        fs::create_symlink("../outside/a.txt", repo.path() / "a.txt");
        fs::remove_all(repo.path() / "dir");
        fs::create_symlink("../outside/dir", repo.path() / "dir");
    }
};

TEST(LinksAside, AfterAKillTheNextOperationPutsTheLinksBack) {
    LinkedRepo f;
    const auto before = test::folder_listing(f.repo.path());
    set_aside_and_die(f.repo.path_text(), {"a.txt", "dir"});
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.repo.path() / "a.txt")));
    ASSERT_EQ(aside_folders(f.repo.path() / ".git", f.repo.path()).size(), 1u);

    EXPECT_EQ(put_back_links_left_aside(f.repo.path_text()), "");
    EXPECT_EQ(test::folder_listing(f.repo.path()), before);
    EXPECT_EQ(fs::read_symlink(f.repo.path() / "dir"), "../outside/dir");
    EXPECT_TRUE(aside_folders(f.repo.path() / ".git", f.repo.path()).empty());
}

TEST(LinksAside, ALinkWhosePlaceIsTakenStaysAsideAndIsNamedWithWhereItIs) {
    LinkedRepo f;
    set_aside_and_die(f.repo.path_text(), {"a.txt", "dir"});
    test::write_file(f.repo.path() / "a.txt", "written since\n");
    const auto folders = aside_folders(f.repo.path() / ".git", f.repo.path());
    ASSERT_EQ(folders.size(), 1u);

    EXPECT_EQ(put_back_links_left_aside(f.repo.path_text()),
              "links set aside by an operation that did not finish stay where they are, their places being "
              "taken: a.txt is " +
                  (folders[0] / "0").string());
    EXPECT_EQ(fs::read_symlink(f.repo.path() / "dir"), "../outside/dir");
    EXPECT_EQ(fs::read_symlink(folders[0] / "0"), "../outside/a.txt");
    EXPECT_EQ(test::read_file(f.repo.path() / "a.txt"), "written since\n");
    // Asked again, the same answer: nothing is lost or moved by asking.
    EXPECT_EQ(put_back_links_left_aside(f.repo.path_text()).empty(), false);
}

// A hard reset killed after it wrote a file where a link of the kept work was set aside: the kept
// reference holds the link, so the copy goes, and the answer says where the link is, once.
TEST(LinksAside, ALinkWhosePlaceIsTakenGoesOnceTheKeptWorkHoldsIt) {
    LinkedRepo f;
    auto kept = keep_uncommitted_work(f.repo.path_text());
    ASSERT_TRUE(kept.has_value() && kept->has_value());
    set_aside_and_die(f.repo.path_text(), {"a.txt", "dir"});
    test::write_file(f.repo.path() / "a.txt", "written since\n");

    EXPECT_EQ(put_back_links_left_aside(f.repo.path_text()),
              "links set aside by an operation that did not finish could not go back, their places being "
              "taken: a.txt is kept in " +
                  (*kept)->refname);
    EXPECT_TRUE(aside_folders(f.repo.path() / ".git", f.repo.path()).empty());
    EXPECT_EQ(fs::read_symlink(f.repo.path() / "dir"), "../outside/dir");
    EXPECT_EQ(test::read_file(f.repo.path() / "a.txt"), "written since\n");
    EXPECT_EQ(f.repo.git({"cat-file", "-p", (*kept)->refname + ":a.txt"}), "../outside/a.txt");
    EXPECT_EQ(put_back_links_left_aside(f.repo.path_text()), "");
}

// git init --separate-git-dir on another file system: a link cannot be renamed into the git
// folder, so it waits in the work tree; the discards and the hard reset work as git's do.
TEST(LinksAside, AGitFolderOnAnotherFileSystemSetsAsideWithinTheWorkTree) {
    struct Case {
        std::string name;
        std::function<Result<equiv::Outcome>(const std::string& path, const std::string& head)> ours;
    };
    const Case cases[] = {
        {"discard_changes",
         [](const std::string& p, const std::string&) { return discard_paths(p, std::nullopt); }},
        {"discard_unstaged",
         [](const std::string& p, const std::string&) { return discard_unstaged_paths(p, std::nullopt); }},
        {"hard reset",
         [](const std::string& p, const std::string& head) { return reset_branch(p, head, "hard"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::SmallDisk disk{dir / "disk"};
        if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs the right to mount";
        const fs::path work = dir / "work";
        const fs::path git_folder = dir / "disk" / "git";
        test::run_git(dir.path(),
                      {"init", "-q", "-b", "main", "--separate-git-dir", git_folder.string(), work.string()});
        test::write_file(work / "a.txt", "a\n");
        test::run_git(work, {"add", "a.txt"});
        test::run_git(work, {"commit", "-q", "-m", "one"});
        test::write_file(dir / "outside" / "a.txt", "outside a\n");
        fs::remove(work / "a.txt");
        fs::create_symlink("../outside/a.txt", work / "a.txt");

        auto done = c.ours(work.string(), test::run_git(work, {"rev-parse", "HEAD"}).substr(0, 40));
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(test::read_file(work / "a.txt"), "a\n");
        EXPECT_FALSE(fs::is_symlink(work / "a.txt"));
        EXPECT_EQ(test::read_file(dir / "outside" / "a.txt"), "outside a\n");
        EXPECT_EQ(test::run_git(work, {"status", "--porcelain", "--ignored"}), "");
        EXPECT_TRUE(aside_folders(git_folder, work).empty());
    }
}

// The hard reset looks for links only where one stat pass lists something: an ignored link at a
// folder the target fills is still found, and what it points to stays as it was, as under git.
TEST(LinksAside, AHardResetFindsTheLinksTheStatPassLists) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& work)> make;  // HEAD~2 holds gen/x.txt, HEAD~1 does not
    };
    const Case cases[] = {
        {"an ignored link at a folder",
         [](const fs::path& work) {
             test::write_file(work / ".gitignore", "gen\n");
             test::run_git(work, {"add", ".gitignore"});
             test::run_git(work, {"commit", "-q", "-m", "ignore gen"});
             fs::create_symlink("../outside", work / "gen");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir top;
        test::write_file(top / "outside" / "x.txt", "outside x\n");
        test::write_file(top / "outside" / "mine.txt", "mine\n");
        const auto outside_before = test::folder_listing(top / "outside");
        for (const char* side : {"ours", "git"}) {
            const fs::path work = top / side;
            test::run_git(top.path(), {"init", "-q", "-b", "main", work.string()});
            test::write_file(work / "gen" / "x.txt", "tracked x\n");
            test::write_file(work / "a.txt", "a\n");
            test::run_git(work, {"add", "-A"});
            test::run_git(work, {"commit", "-q", "-m", "gen"});
            test::run_git(work, {"rm", "-q", "-r", "gen"});
            test::run_git(work, {"commit", "-q", "-m", "no gen"});
            c.make(work);
        }
        const std::string target = test::run_git(top / "ours", {"rev-parse", "HEAD~2"}).substr(0, 40);
        auto done = reset_branch((top / "ours").string(), target, "hard");
        ASSERT_TRUE(done.has_value()) << done.error();
        test::run_git(top / "git", {"reset", "-q", "--hard", "HEAD~2"});
        EXPECT_EQ(test::folder_listing(top / "outside"), outside_before);
        EXPECT_EQ(test::folder_listing(top / "ours"), test::folder_listing(top / "git"));
        EXPECT_EQ(test::run_git(top / "ours", {"status", "--porcelain", "--ignored"}),
                  test::run_git(top / "git", {"status", "--porcelain", "--ignored"}));
    }
}

}  // namespace
}  // namespace morvik::git
