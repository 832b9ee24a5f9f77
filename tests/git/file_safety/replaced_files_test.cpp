// The files a checkout, a hard reset, a stash's apply, a discard, a cancelled merge or a restore of
// kept work rewrites are replaced by new files, as git replaces them: a work file hard-linked to a
// file outside the work folder leaves that file as it was.
#include "git/file_safety/replaced_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "git/changes/checkout.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/merge.hpp"
#include "git/changes/reset.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/kept/kept_restore.hpp"
#include "git/stashes/stash.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;
namespace fs = std::filesystem;

TEST(ReplacedFiles, ARewrittenFileIsReplacedNotWrittenThrough) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;      // leaves file1.txt to be rewritten as "new"
        std::function<std::string(const TempRepo&)> run;  // answers the error text, or nothing
    };
    const Case cases[] = {
        {"a checkout",
         [](const TempRepo& r) {
             r.git({"switch", "-q", "-c", "other"});
             r.write("file1.txt", "new\n");
             r.commit_all("new");
             r.git({"switch", "-q", "main"});
         },
         [](const TempRepo& r) {
             auto done = checkout_target(r.path_text(), BranchTarget{"other"});
             return done ? std::string{} : done.error();
         }},
        {"a hard reset",
         [](const TempRepo& r) {
             r.write("file1.txt", "new\n");
             r.commit_all("new");
             r.git({"reset", "-q", "--hard", "HEAD~1"});
         },
         [](const TempRepo& r) {
             auto done = reset_branch(r.path_text(), r.git({"rev-parse", "HEAD@{1}"}).substr(0, 40), "hard");
             return done ? std::string{} : done.error();
         }},
        {"a stash popped",
         [](const TempRepo& r) {
             r.write("file1.txt", "new\n");
             r.git({"stash", "push", "-q"});
         },
         [](const TempRepo& r) {
             auto done = apply_stash(r.path_text(), 0, StashApply::Pop);
             return done ? std::string{} : done.error();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir outside;
        auto repo = TempRepo::with_commits(2);
        c.before(repo);
        const fs::path work_file = repo.path() / "file1.txt";
        const fs::path kept = outside / "kept.txt";
        test::write_file(kept, test::read_file(work_file));
        fs::remove(work_file);
        fs::create_hard_link(kept, work_file);

        EXPECT_EQ(c.run(repo), "");
        EXPECT_EQ(test::read_file(work_file), "new\n");
        EXPECT_EQ(test::read_file(kept), "content 1\n");
        EXPECT_FALSE(fs::equivalent(kept, work_file));
        EXPECT_EQ(repo.git({"status", "--porcelain"}), c.name == "a stash popped" ? " M file1.txt\n" : "");
    }
}

// Each file is replaced just before libgit2 writes it, in libgit2's order of writes: with many
// files in many folders, new ones among them, not one is written through.
TEST(ReplacedFiles, EveryFileOfALargeCheckoutIsReplaced) {
    test::TempDir outside;
    auto repo = TempRepo::empty();
    auto name = [](int i) { return "d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt"; };
    for (int i = 0; i < 60; ++i) repo.write(name(i), "old\n");
    repo.commit_all("old");
    repo.git({"switch", "-q", "-c", "other"});
    for (int i = 0; i < 60; ++i) repo.write(name(i), "new " + std::to_string(i) + "\n");
    for (int i = 0; i < 9; ++i) repo.write("n" + std::to_string(i) + "/new.txt", "added\n");
    repo.commit_all("new");
    repo.git({"switch", "-q", "main"});
    for (int i = 0; i < 60; ++i) {
        const fs::path linked = outside / std::to_string(i);
        fs::rename(repo.path() / name(i), linked);
        fs::create_hard_link(linked, repo.path() / name(i));
    }
    auto done = checkout_target(repo.path_text(), BranchTarget{"other"});
    ASSERT_TRUE(done.has_value()) << done.error();
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(name(i));
        EXPECT_EQ(test::read_file(outside / std::to_string(i)), "old\n");
        EXPECT_EQ(test::read_file(repo.path() / name(i)), "new " + std::to_string(i) + "\n");
    }
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

std::string error_of(const Result<equiv::Outcome>& done) {
    return done ? std::string{} : done.error();
}

unsigned permissions_of(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

// Each operation against git's own on a byte copy of the same state: the work file ends as git's
// (bytes and mode, git writing a new file with the umask's mode where the old one was 0600), and
// the outside file the work file was a hard link of keeps the user's bytes.
TEST(ReplacedFiles, EveryWriteOfATrackedFileReplacesItAsGitDoes) {
    struct Case {
        std::string name;
        std::function<std::string(const TempRepo&)> before;  // answers a kept reference's name, if any
        std::function<std::string(const TempRepo&, const std::string& kept)> ours;
        std::string git_line;  // run by sh in the copy; {kept} stands for the kept reference
    };
    const Case cases[] = {
        {"discard_changes",
         [](const TempRepo& r) {
             r.write("file1.txt", "mine\n");
             return std::string{};
         },
         [](const TempRepo& r, const std::string&) {
             return error_of(discard_paths(r.path_text(), std::vector<std::string>{"file1.txt"}));
         },
         "git restore --source=HEAD --staged --worktree -- file1.txt"},
        {"discard_unstaged",
         [](const TempRepo& r) {
             r.write("file1.txt", "mine\n");
             return std::string{};
         },
         [](const TempRepo& r, const std::string&) {
             return error_of(discard_unstaged_paths(r.path_text(), std::vector<std::string>{"file1.txt"}));
         },
         "git restore --worktree -- file1.txt"},
        {"abort_merge",
         [](const TempRepo& r) {
             r.git({"switch", "-q", "-c", "other"});
             r.write("file1.txt", "theirs\n");
             r.commit_all("theirs");
             r.git({"switch", "-q", "main"});
             r.write("file1.txt", "ours\n");
             r.commit_all("ours");
             test::run_program({"git", "-C", r.path_text(), "merge", "-q", "other"});
             return std::string{};
         },
         [](const TempRepo& r, const std::string&) { return error_of(cancel_merge(r.path_text())); },
         "git merge --abort"},
        {"restore_kept",
         [](const TempRepo& r) {
             r.write("file1.txt", "kept\n");
             auto kept = keep_uncommitted_work(r.path_text());
             r.git({"reset", "-q", "--hard"});
             return kept && *kept ? (*kept)->refname : std::string{"nothing kept"};
         },
         [](const TempRepo& r, const std::string& kept) {
             return error_of(restore_kept_ref(r.path_text(), kept));
         },
         "git diff --binary {kept}^ {kept} | git apply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir outside;
        auto repo = TempRepo::with_commits(2);
        const std::string kept = c.before(repo);
        const fs::path work_file = repo.path() / "file1.txt";
        const fs::path linked = outside / "linked.txt";
        const std::string before = test::read_file(work_file);
        test::write_file(linked, before);
        fs::permissions(linked, fs::perms::owner_read | fs::perms::owner_write);
        fs::remove(work_file);
        fs::create_hard_link(linked, work_file);

        test::TempDir oracle;
        fs::copy(repo.path(), oracle / "repo", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::string line = c.git_line;
        for (auto at = line.find("{kept}"); at != std::string::npos; at = line.find("{kept}"))
            line.replace(at, 6, kept);
        auto by_git = test::run_program({"sh", "-c", line}, {.cwd = oracle / "repo"});
        ASSERT_EQ(by_git.exit_code, 0) << by_git.err;

        EXPECT_EQ(c.ours(repo, kept), "");
        const fs::path git_file = oracle / "repo" / "file1.txt";
        EXPECT_EQ(test::read_file(work_file), test::read_file(git_file));
        EXPECT_EQ(permissions_of(work_file), permissions_of(git_file));
        EXPECT_EQ(test::read_file(linked), before);
        EXPECT_FALSE(fs::equivalent(linked, work_file));
        EXPECT_EQ(repo.git({"status", "--porcelain"}),
                  test::run_git(oracle / "repo", {"status", "--porcelain"}));
    }
}

}  // namespace
}  // namespace morvik::git
