#include "lfs/lfs_checkout.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "lfs/lfs_pointer.hpp"
#include "lfs/lfs_status.hpp"
#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// An LFS repository whose HEAD holds big.bin (staged by the program) and small.txt.
TempRepo repo_with_lfs_file(const std::string& content) {
    TempRepo repo = lfs_repo();
    repo.write("big.bin", content);
    repo.write("small.txt", "plain\n");
    stage_lfs(repo.path(), {"big.bin"});
    repo.git({"add", "small.txt"});
    repo.git({"commit", "-q", "-m", "big"});
    return repo;
}

std::string pointer_text_of_head(const TempRepo& repo, const std::string& path) {
    return repo.git({"cat-file", "blob", "HEAD:" + path});
}

// Puts the path back from the index as libgit2's forced checkout does (what a discard runs).
void checkout_from_index(const fs::path& folder, const std::string& path) {
    auto repo = open_or_die(folder);
    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    options.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
    const char* paths[] = {path.c_str()};
    options.paths = {const_cast<char**>(paths), 1};
    ASSERT_EQ(git_checkout_index(repo.get(), nullptr, &options), 0);
}

TEST(CheckoutLfsFiles, ADiscardedLfsFileGetsItsContentBackAndShowsUnchanged) {
    const std::string content = content_of(300000);
    TempRepo repo = repo_with_lfs_file(content);
    repo.write("big.bin", "changed by the user");
    checkout_from_index(repo.path(), "big.bin");
    EXPECT_EQ(read_file(repo.path() / "big.bin"), pointer_text_of_head(repo, "big.bin"));

    const auto unix_seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const auto before = unix_seconds();
    EXPECT_EQ(lfs::lfs_follow_up(repo.path_text()), "git lfs checkout");
    const auto after = unix_seconds();
    EXPECT_EQ(read_file(repo.path() / "big.bin"), content);
    EXPECT_EQ(unstaged_paths(repo.path()), std::vector<std::string>{});
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");

    struct stat info {};
    ASSERT_EQ(::lstat((repo.path() / "big.bin").c_str(), &info), 0);
    // Two seconds before the moment it was written, however long the checkout took.
    EXPECT_GE(info.st_mtim.tv_sec, before - 2);
    EXPECT_LE(info.st_mtim.tv_sec, after - 2);
    EXPECT_EQ(lfs::checkout_lfs_files(repo.path_text()), std::nullopt);  // every file real now
}

// Another program's index.lock: the follow-up writes nothing, so nothing shows as changed.
TEST(CheckoutLfsFiles, ALeftoverIndexLockLeavesEveryFileAsItWas) {
    TempRepo repo = repo_with_lfs_file(content_of(1000));
    repo.write("big.bin", "changed by the user");
    checkout_from_index(repo.path(), "big.bin");
    const std::string index_before = read_file(repo.path() / ".git" / "index");
    write_file(repo.path() / ".git" / "index.lock", "");
    EXPECT_EQ(lfs::lfs_follow_up(repo.path_text()), std::nullopt);
    EXPECT_EQ(read_file(repo.path() / "big.bin"), pointer_text_of_head(repo, "big.bin"));
    EXPECT_EQ(read_file(repo.path() / ".git" / "index"), index_before);
    fs::remove(repo.path() / ".git" / "index.lock");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

TEST(CheckoutLfsFiles, AStubPastALinkIsNeverWrittenThrough) {
    // assets/ replaced by a link to a folder beside the repository that holds a copy of the stub.
    TempRepo repo = lfs_repo();
    repo.write("assets/big.bin", content_of(3000));
    stage_lfs(repo.path(), {"assets/big.bin"});
    repo.git({"commit", "-q", "-m", "assets"});
    const fs::path outside = repo.path().parent_path() / "outside";
    write_file(outside / "big.bin", pointer_text_of_head(repo, "assets/big.bin"));
    fs::remove_all(repo.path() / "assets");
    fs::create_symlink(outside, repo.path() / "assets");
    EXPECT_EQ(lfs::lfs_follow_up(repo.path_text()), std::nullopt);
    EXPECT_EQ(read_file(outside / "big.bin"), pointer_text_of_head(repo, "assets/big.bin"));
}

TEST(CheckoutLfsFiles, AClonesStubsBecomeRealOnceTheirObjectsAreInTheStoreAndSurviveABranchSwitch) {
    const std::string content = content_of(5000);
    TempRepo origin = repo_with_lfs_file(content);
    origin.git({"checkout", "-q", "-b", "other"});
    origin.write("second.bin", content_of(6000, 'k'));
    stage_lfs(origin.path(), {"second.bin"});
    origin.git({"commit", "-q", "-m", "second"});
    origin.git({"checkout", "-q", "main"});

    TempDir dir;
    auto clone = dir / "clone";
    run_git(dir.path(), {"clone", "-q", origin.path_text(), clone.string()});  // no LFS filter here
    EXPECT_EQ(lfs::serialize_lfs_status(lfs::lfs_file_counts(clone.string())),
              R"({"state":"files","stubs":1,"total":1})");
    EXPECT_EQ(lfs::checkout_lfs_files(clone.string()), std::nullopt);  // the store is empty

    fs::create_directories(clone / ".git/lfs");
    fs::copy(origin.path() / ".git/lfs/objects", clone / ".git/lfs/objects", fs::copy_options::recursive);
    run_git(clone, {"checkout", "-q", "other"});
    EXPECT_EQ(lfs::lfs_follow_up(clone.string()), "git lfs checkout");
    EXPECT_EQ(read_file(clone / "big.bin"), content);
    EXPECT_EQ(read_file(clone / "second.bin"), content_of(6000, 'k'));
    EXPECT_EQ(lfs::serialize_lfs_status(lfs::lfs_file_counts(clone.string())),
              R"({"state":"files","stubs":0,"total":2})");
    EXPECT_EQ(unstaged_paths(clone), std::vector<std::string>{});
}

TEST(CheckoutLfsFiles, LeavesAnotherStagedVersionInTheIndex) {
    TempRepo repo = repo_with_lfs_file(content_of(3000));
    repo.write("big.bin", content_of(3500, 'z'));
    stage_lfs(repo.path(), {"big.bin"});
    auto staged = repo.git({"ls-files", "-s", "big.bin"});
    repo.write("big.bin", pointer_text_of_head(repo, "big.bin"));

    EXPECT_EQ(lfs::checkout_lfs_files(repo.path_text()), "git lfs checkout");
    EXPECT_EQ(read_file(repo.path() / "big.bin"), content_of(3000));
    EXPECT_EQ(repo.git({"ls-files", "-s", "big.bin"}), staged);
}

TEST(CheckoutLfsFiles, DoesNothingWhereLfsIsNotUsed) {
    TempRepo plain = TempRepo::with_commits(1);
    EXPECT_EQ(lfs::lfs_follow_up(plain.path_text()), std::nullopt);
    TempDir not_a_repo;
    EXPECT_EQ(lfs::lfs_follow_up(not_a_repo.path().string()), std::nullopt);
}

}  // namespace
}  // namespace morvik::test
