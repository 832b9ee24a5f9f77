// Telling why start-up stopped: standard error, and a dialog where there is one.
#include "startup/start_refusal.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace morvik::startup {

void tell_start_refused(const std::string& reason, app::Dialogs* dialogs) {
    fmt::print(stderr, "{}\n", reason);
    std::fflush(stderr);
    if (dialogs) dialogs->tell("Morvik didn't start", reason);
}

}  // namespace morvik::startup
