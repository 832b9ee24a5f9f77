// libgit2's process-wide options, set once at start-up before any repository is opened.
#pragma once

namespace morvik::git {

// Initialises libgit2, then sets the memory-mapped pack window to 32 MiB, the limit of mapped
// pack data to 256 MiB and the object cache to 32 MiB, in that order, and turns off the hash check
// of every object read. Failures are ignored: libgit2 keeps its defaults.
void set_libgit2_options();

}  // namespace morvik::git
