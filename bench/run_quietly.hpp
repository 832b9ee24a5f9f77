// Running a program for its effect or its time, its output thrown away.
#pragma once

#include <string>
#include <vector>

namespace morvik::bench {

// Runs the program (looked up on PATH) and waits; answers its exit status, or -1 when it could
// not start or did not exit.
int run_quietly(const std::vector<std::string>& argv);

}  // namespace morvik::bench
