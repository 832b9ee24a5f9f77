// Files of a repository that the program reads itself, made endless or huge: each read answers at
// once with a text naming the file, where libgit2 or an unbounded read would wait or fill memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>

#include "git/changes/cleanup_plan.hpp"
#include "git/changes/ignore_pattern.hpp"
#include "git/changes/reset_preview.hpp"
#include "git/history/commit_detail.hpp"
#include "git/history/commit_log.hpp"
#include "git/kept/kept_list.hpp"
#include "git/opening/bounded_config_files.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"
#include "git/opening/plain_git_files.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/snapshot/snapshot.hpp"
#include "git/stashes/stash_list.hpp"
#include "git/work_tree/read_submodules.hpp"
#include "git/work_tree/working_changes.hpp"
#include "git/work_tree/working_file_diff.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// Runs the call aside, so that a read that never ends fails the test instead of hanging it.
template <class Call>
auto answered_within(Call call) {
    auto running = std::async(std::launch::async, std::move(call));
    bool answered = running.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "no answer";
    if (!answered) std::_Exit(1);  // the read cannot be called back; the test run ends here
    return running.get();
}

void make_fifo(const fs::path& at) {
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
}

void link_to(const fs::path& at, const fs::path& target) {
    fs::remove(at);
    fs::create_symlink(target, at);
}

// git answers "bad shallow line" at once for a shallow file that is /dev/zero; the log answers a
// text naming the file, and the history reads again once the file is back.
TEST(HostileGitFiles, TheLogRefusesAnEndlessShallowFile) {
    auto repo = test::TempRepo::with_commits(2);
    const fs::path shallow = repo.path() / ".git" / "shallow";
    for (const char* target : {"/dev/zero", "/dev/urandom"}) {
        SCOPED_TRACE(target);
        link_to(shallow, target);
        auto log = answered_within([&] { return log_page(repo.path_text(), 0, 50, {}); });
        ASSERT_FALSE(log.has_value());
        EXPECT_EQ(log.error(), shallow.string() + " is not a regular file");
    }
    fs::remove(shallow);
    auto log = log_page(repo.path_text(), 0, 50, {});
    ASSERT_TRUE(log.has_value()) << log.error();
    EXPECT_EQ(log->rows.size(), 2u);
}

// A commit-graph chain or an attributes file that is endless is passed over, as git passes over
// files it cannot use: the log is the same as without them.
TEST(HostileGitFiles, TheLogPassesOverAnEndlessChainOrAttributesFile) {
    auto repo = test::TempRepo::with_commits(3);
    const fs::path git_folder = repo.path() / ".git";
    fs::create_directories(git_folder / "objects" / "info" / "commit-graphs");
    fs::create_directories(git_folder / "info");
    const fs::path files[] = {git_folder / "objects" / "info" / "commit-graphs" / "commit-graph-chain",
                              git_folder / "info" / "attributes"};
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        link_to(file, "/dev/zero");
        auto log = answered_within([&] { return log_page(repo.path_text(), 0, 50, {}); });
        ASSERT_TRUE(log.has_value()) << log.error();
        EXPECT_EQ(log->rows.size(), 3u);
        make_fifo(file);
        log = answered_within([&] { return log_page(repo.path_text(), 0, 50, {}); });
        ASSERT_TRUE(log.has_value()) << log.error();
        fs::remove(file);
    }
}

// A pattern is never added over a file that could not be read: its lines would be lost.
TEST(HostileGitFiles, AnIgnorePatternIsNotAddedToAnEndlessExcludeFile) {
    auto repo = test::TempRepo::with_commits(1);
    const fs::path exclude = repo.path() / ".git" / "info" / "exclude";
    link_to(exclude, "/dev/zero");
    auto added =
        answered_within([&] { return add_ignore_pattern(repo.path_text(), "*.log", IgnoreFile::Local); });
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(),
              "could not read .git/info/exclude: " + exclude.string() + " is not a regular file");
    EXPECT_TRUE(fs::is_symlink(exclude));
    EXPECT_EQ(fs::read_symlink(exclude), "/dev/zero");
}

// A linked worktree's `commondir` (or its `.git` file) made a huge sparse file: git reads a path
// from it, libgit2 would read the whole gigabyte on every open.
TEST(HostileGitFiles, OpeningRefusesAHugeFolderFile) {
    auto repo = test::TempRepo::with_commits(1);
    const fs::path linked = repo.path() / "linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});
    const fs::path files[] = {repo.path() / ".git" / "worktrees" / "linked" / "commondir", linked / ".git"};
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const fs::path kept = file.string() + ".kept";
        fs::copy_file(file, kept);
        ASSERT_EQ(::truncate(file.c_str(), 1ll << 30), 0);
        auto opened = answered_within([&] { return open_repo_at(linked.string()); });
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error(),
                  "could not open " + linked.string() + ": " + file.string() + " is larger than 65536 bytes");
        fs::rename(kept, file);
        EXPECT_TRUE(open_repo_at(linked.string()).has_value());
    }
}

// A folder where a linked worktree's `commondir` should be is named as the other files of a git
// folder are (git: "fatal: not a git repository").
TEST(HostileGitFiles, OpeningNamesAFolderAtCommondir) {
    auto repo = test::TempRepo::with_commits(1);
    const fs::path linked = repo.path() / "linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});
    const fs::path commondir = repo.path() / ".git" / "worktrees" / "linked" / "commondir";
    fs::remove(commondir);
    fs::create_directory(commondir);
    auto opened = open_repo_at(linked.string());
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(),
              "could not open " + linked.string() + ": " + commondir.string() + " is not a regular file");
}

// The configuration files libgit2 reads whole on every opening, made huge or endless: the
// repository's own, one it includes (plainly or on a condition), and one of the user's level in
// libgit2's search path. The snapshot is refused at once naming the file, and reads again once the
// file is back.
TEST(HostileGitFiles, OpeningRefusesAHugeOrEndlessConfigurationFile) {
    auto repo = test::TempRepo::with_commits(1);
    test::TempDir home;
    const fs::path git_folder = repo.path() / ".git";
    repo.git({"config", "include.path", "plain.inc"});
    repo.git({"config", "includeIf.gitdir:/nowhere/.path", (git_folder / "conditional.inc").string()});
    const fs::path global = home.path() / ".gitconfig";
    test::write_file(global, "[include]\n\tpath = ~/nested.inc ; the user's own\n");
    ensure_libgit2_initialised();
    Buf saved;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, &saved.raw), 0);
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, home.path().c_str()), 0);
    const std::string too_large = " is larger than " + std::to_string(largest_config_file) + " bytes";
    const fs::path files[] = {git_folder / "config", git_folder / "plain.inc", git_folder / "conditional.inc",
                              global, home.path() / "nested.inc"};
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const fs::path kept = file.string() + ".kept";
        if (fs::exists(file)) fs::rename(file, kept);
        test::write_file(file, "");
        ASSERT_EQ(::truncate(file.c_str(), 1ll << 30), 0);
        auto snapshot = answered_within([&] { return snapshot_repository(repo.path_text(), nullptr); });
        ASSERT_FALSE(snapshot.has_value());
        EXPECT_EQ(snapshot.error(), "could not open " + repo.path_text() + ": " + file.string() + too_large);
        make_fifo(file);
        snapshot = answered_within([&] { return snapshot_repository(repo.path_text(), nullptr); });
        ASSERT_FALSE(snapshot.has_value());
        EXPECT_EQ(snapshot.error(),
                  "could not open " + repo.path_text() + ": " + file.string() + " is not a regular file");
        fs::remove(file);
        if (fs::exists(kept)) fs::rename(kept, file);
        snapshot = snapshot_repository(repo.path_text(), nullptr);
        EXPECT_TRUE(snapshot.has_value()) << snapshot.error();
    }
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, saved.raw.ptr);
}

// A huge index: git stops at its header ("index file corrupt"), libgit2 would read and hash all
// of it for every status. The status is refused at once naming the file.
TEST(HostileGitFiles, TheStatusRefusesAHugeIndex) {
    auto repo = test::TempRepo::with_commits(1);
    const fs::path index = repo.path() / ".git" / "index";
    fs::copy_file(index, index.string() + ".kept");
    ASSERT_EQ(::truncate(index.c_str(), 1ll << 30), 0);
    auto status = answered_within([&] { return repo_status(repo.path_text()); });
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), "could not open " + repo.path_text() + ": " + index.string() +
                                  " is larger than " + std::to_string(largest_index_file) + " bytes");
    fs::rename(index.string() + ".kept", index);
    status = repo_status(repo.path_text());
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_EQ(status->changed_files, 0u);
}

// The error of a call, or "" when it answered.
template <class Value>
std::string error_of(const Result<Value>& answer) {
    return answer ? "" : answer.error();
}

// Every reading of a repository, by its folder.
std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> reading_calls(
    const std::string& head) {
    return {
        {"snapshot", [](const std::string& p) { return error_of(snapshot_repository(p, nullptr)); }},
        {"repo_status", [](const std::string& p) { return error_of(repo_status(p)); }},
        {"working_changes", [](const std::string& p) { return error_of(working_changes(p)); }},
        {"working_file_diff",
         [](const std::string& p) {
             return error_of(working_file_diff(p, "file1.txt", WorkingSide::Unstaged));
         }},
        {"log_page", [](const std::string& p) { return error_of(log_page(p, 0, 50, {})); }},
        {"commit_detail", [head](const std::string& p) { return error_of(commit_detail(p, head)); }},
        {"reset_preview", [head](const std::string& p) { return error_of(reset_preview(p, head)); }},
        {"cleanup_plan", [](const std::string& p) { return error_of(cleanup_plan(p)); }},
        {"list_stashes", [](const std::string& p) { return error_of(list_stashes(p)); }},
        {"list_kept", [](const std::string& p) { return error_of(list_kept(p)); }},
        {"list_submodules", [](const std::string& p) { return error_of(list_submodules(p)); }},
    };
}

// HEAD, packed-refs and the work folder's files read as configuration, made huge sparse files or
// FIFOs: git says "not a git repository" at once for such a HEAD, libgit2 would read a gigabyte
// (or wait) on every call. Every reading refuses at once naming the file, and reads again once the
// file is back.
TEST(HostileGitFiles, EveryReadingRefusesAHugeOrEndlessHeadPackedRefsGitmodulesOrLfsconfig) {
    auto repo = test::TempRepo::with_commits(2);
    repo.git({"pack-refs", "--all"});
    repo.write(".gitmodules", "[submodule \"lib\"]\n\tpath = lib\n\turl = ../lib\n");
    repo.write(".lfsconfig", "[lfs]\n\turl = https://lfs.example/\n");
    const std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    const fs::path git_folder = repo.path() / ".git";
    const struct {
        fs::path file;
        std::uint64_t largest;
    } cases[] = {
        {git_folder / "HEAD", largest_head_file},
        {git_folder / "packed-refs", largest_packed_refs_file},
        {repo.path() / ".gitmodules", largest_config_file},
        {repo.path() / ".lfsconfig", largest_config_file},
    };
    const std::string refused = "could not open " + repo.path_text() + ": ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const fs::path kept = c.file.string() + ".kept";
        fs::rename(c.file, kept);
        test::write_file(c.file, "");
        ASSERT_EQ(::truncate(c.file.c_str(), 1ll << 30), 0);
        for (const auto& [name, call] : reading_calls(head)) {
            SCOPED_TRACE(name);
            EXPECT_EQ(answered_within([&] { return call(repo.path_text()); }),
                      refused + c.file.string() + " is larger than " + std::to_string(c.largest) + " bytes");
        }
        make_fifo(c.file);
        for (const auto& [name, call] : reading_calls(head)) {
            SCOPED_TRACE(name);
            EXPECT_EQ(answered_within([&] { return call(repo.path_text()); }),
                      refused + c.file.string() + " is not a regular file");
        }
        fs::remove(c.file);
        fs::rename(kept, c.file);
        for (const auto& [name, call] : reading_calls(head)) {
            SCOPED_TRACE(name);
            EXPECT_EQ(call(repo.path_text()), "");
        }
    }
}

// A FIFO (or a huge file) at the branch HEAD names: git says it cannot read it at once, libgit2
// would wait for a writer in every call that reads HEAD. Every reading refuses at once naming the
// file, also in a linked worktree, whose branches are its common folder's.
TEST(HostileGitFiles, EveryReadingRefusesAnEndlessOrHugeBranchFileOfHead) {
    auto repo = test::TempRepo::with_commits(1);
    const fs::path linked = repo.path().parent_path() / (repo.path().filename().string() + "-linked");
    repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});
    const std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    const struct {
        fs::path folder;
        fs::path branch;
    } cases[] = {
        {repo.path(), repo.path() / ".git" / "refs" / "heads" / "main"},
        {linked, repo.path() / ".git" / "refs" / "heads" / "side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch.string());
        const std::string refused = "could not open " + c.folder.string() + ": " + c.branch.string();
        make_fifo(c.branch);
        for (const auto& [name, call] : reading_calls(head)) {
            SCOPED_TRACE(name);
            EXPECT_EQ(answered_within([&] { return call(c.folder.string()); }),
                      refused + " is not a regular file");
        }
        fs::remove(c.branch);
        test::write_file(c.branch, "");
        ASSERT_EQ(::truncate(c.branch.c_str(), 1ll << 30), 0);
        EXPECT_EQ(answered_within([&] { return error_of(repo_status(c.folder.string())); }),
                  refused + " is larger than " + std::to_string(largest_head_file) + " bytes");
        test::write_file(c.branch, head + "\n");
        for (const auto& [name, call] : reading_calls(head)) {
            SCOPED_TRACE(name);
            EXPECT_EQ(call(c.folder.string()), "");
        }
    }
}

}  // namespace
}  // namespace morvik::git
