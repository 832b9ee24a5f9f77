/*
 * Reads libgit2's options back after the call, as the library keeps them for the whole process and
 * not for each repository.
 */
#include <git2.h>
#include <gtest/gtest.h>

#include "app/set_libgit2_options.hpp"

namespace morvik::app {
namespace {

TEST(SetLibgit2Options, SetsTheWindowTheMappedLimitAndTheCache) {
    set_libgit2_options();
    std::size_t window = 0;
    std::size_t mapped_limit = 0;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_SIZE, &window), 0);
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_MAPPED_LIMIT, &mapped_limit), 0);
    // 32 MiB (32 * 1024 * 1024), and the mapped limit of 256 MiB has room for eight such windows.
    EXPECT_EQ(window, 33'554'432u);
    EXPECT_EQ(mapped_limit, 268'435'456u);
    ssize_t cache_used = 0;
    ssize_t cache_max = 0;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_CACHED_MEMORY, &cache_used, &cache_max), 0);
    EXPECT_EQ(cache_max, 33'554'432);
}

}  // namespace
}  // namespace morvik::app
