// Running a program for its effect or its time, its output thrown away.
#pragma once

#include <string>
#include <vector>

namespace morvik::bench {

// Runs the program (looked up on PATH) and waits; answers its exit status, or -1 when it could
// not start or did not exit. With `peak_kib`, also the child's peak resident size in KiB.
int run_quietly(const std::vector<std::string>& argv, long* peak_kib = nullptr);

// The same for a step of a generator: throws, naming the command line, unless it exits with 0.
void run_or_throw(const std::vector<std::string>& argv);

}  // namespace morvik::bench
