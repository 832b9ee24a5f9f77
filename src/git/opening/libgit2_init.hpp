// libgit2's one-time global set-up.
#pragma once

namespace morvik::git {

// Calls git_libgit2_init once per process, on first use; libgit2 stays initialised until exit.
void ensure_libgit2_initialised();

}  // namespace morvik::git
