// Setting libgit2's memory windows, object cache and other global options.
#include "git/opening/libgit2_options.hpp"

#include <git2.h>

#include <cstddef>

#include "git/opening/libgit2_init.hpp"

namespace morvik::git {

void set_libgit2_options() {
    constexpr std::size_t mib = 1024 * 1024;
    git::ensure_libgit2_initialised();
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_SIZE, 32 * mib);
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, 256 * mib);
    // The cache size is a signed size in libgit2's variadic interface.
    git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, static_cast<ssize_t>(32 * mib));
    // git does not hash the objects it reads either; the check cost 5-40% of a history sort.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
}

}  // namespace morvik::git
