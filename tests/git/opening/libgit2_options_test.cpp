/*
 * Checks the process-wide libgit2 settings by reading them back or, where that is not possible, by
 * their effect on a read. Each test calls set_libgit2_options itself, so neither relies on the
 * other having run.
 */
#include "git/opening/libgit2_options.hpp"

#include <git2.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

TEST(SetLibgit2Options, SetsTheWindowTheMappedLimitAndTheCache) {
    set_libgit2_options();
    std::size_t window = 0;
    std::size_t mapped_limit = 0;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_SIZE, &window), 0);
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_MAPPED_LIMIT, &mapped_limit), 0);
    // The window is 32 MiB (32 * 1024 * 1024) and the mapped limit 256 MiB, room for eight full
    // windows.
    EXPECT_EQ(window, 33'554'432u);
    EXPECT_EQ(mapped_limit, 268'435'456u);
    ssize_t cache_used = 0;
    ssize_t cache_max = 0;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_CACHED_MEMORY, &cache_used, &cache_max), 0);
    EXPECT_EQ(cache_max, 33'554'432);
}

// Git stores a loose object in a folder named by the first two hex digits of its id, in a file
// named by the rest.
std::filesystem::path loose_object(const test::TempRepo& repo, const std::string& id) {
    return repo.path() / ".git" / "objects" / id.substr(0, 2) / id.substr(2);
}

// libgit2 has no getter for the hash check: an object stored under another object's id shows it.
TEST(SetLibgit2Options, TurnsOffTheHashCheckOfObjectsRead) {
    set_libgit2_options();
    auto repo = test::TempRepo::empty();
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    auto a = repo.git({"hash-object", "-w", "a.txt"}).substr(0, 40);
    auto b = repo.git({"hash-object", "-w", "b.txt"}).substr(0, 40);
    // Git writes loose objects read-only, so the copy below needs the write permission first.
    std::filesystem::permissions(loose_object(repo, a), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::copy_file(loose_object(repo, b), loose_object(repo, a),
                               std::filesystem::copy_options::overwrite_existing);

    git_repository* opened = nullptr;
    ASSERT_EQ(git_repository_open(&opened, repo.path_text().c_str()), 0);
    git_odb* odb = nullptr;
    ASSERT_EQ(git_repository_odb(&odb, opened), 0);
    git_oid id;
    git_oid_fromstr(&id, a.c_str());
    git_odb_object* object = nullptr;
    // The bytes found hash to b's id, not a's, so with the check on this read would fail.
    EXPECT_EQ(git_odb_read(&object, odb, &id), 0);
    git_odb_object_free(object);
    git_odb_free(odb);
    git_repository_free(opened);
}

}  // namespace
}  // namespace morvik::git
