// libgit2's options as the application sets them, and a git without the machine's configuration.
#include "bench_environment.hpp"

#include <git2.h>

#include <cstdlib>

#include "git/libgit2_init.hpp"

namespace morvik::bench {

void prepare_environment() {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    constexpr std::size_t mib = 1024 * 1024;
    git::ensure_libgit2_initialised();
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_SIZE, 32 * mib);
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, 256 * mib);
    git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, static_cast<ssize_t>(32 * mib));
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
}

}  // namespace morvik::bench
