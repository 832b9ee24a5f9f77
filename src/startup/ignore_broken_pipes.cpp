// SIGPIPE ignored for the whole process.
#include "startup/ignore_broken_pipes.hpp"

#include <csignal>

namespace morvik::startup {

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace morvik::startup
