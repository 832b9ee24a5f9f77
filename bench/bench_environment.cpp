// libgit2's options as the application sets them, and a git without the machine's configuration.
#include "bench_environment.hpp"

#include <cstdlib>

#include "git/opening/libgit2_options.hpp"

namespace morvik::bench {

void prepare_environment() {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    git::set_libgit2_options();
}

}  // namespace morvik::bench
