// libgit2's one-time global set-up.
#include "git/opening/libgit2_init.hpp"

#include <git2.h>

#include <mutex>

#include "git/filters/driver_filter.hpp"
#include "git/filters/working_tree_encoding.hpp"

namespace morvik::git {

void ensure_libgit2_initialised() {
    static std::once_flag once;
    // Concurrent first callers wait here until the library and both filters are set up, so none
    // goes on with half of it.
    std::call_once(once, [] {
        git_libgit2_init();
        register_driver_filter();
        register_encoding_filter();
    });
}

}  // namespace morvik::git
