/*
 * Makes a write to a closed pipe or socket fail with EPIPE instead of ending the process.
 */
#include "app/ignore_broken_pipes.hpp"

#include <csignal>

namespace morvik::app {

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace morvik::app
