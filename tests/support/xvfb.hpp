// Programs that need a display run under xvfb-run, each on a display of its own.
#pragma once

#include <string>
#include <vector>

namespace morvik::test {

// argv run under "xvfb-run" with a 1400x1000 screen on a black root window (not X's light
// weave, which would pass for a light frame of a window that has not painted yet). The display number is
// searched from a random start, so that tests running at the same time do not race for the same display.
std::vector<std::string> under_xvfb(const std::vector<std::string>& argv);

}  // namespace morvik::test
