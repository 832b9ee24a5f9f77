// The process set-up every benchmark program shares.
#pragma once

namespace morvik::bench {

// As the application sets libgit2 up at start-up, and without the machine's git configuration.
void prepare_environment();

}  // namespace morvik::bench
