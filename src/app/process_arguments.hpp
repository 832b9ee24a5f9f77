// The process's own command line, readable at any time from any thread.
#pragma once

#include <string>
#include <vector>

namespace morvik::app {

// The arguments after the program name, as the bytes the process was started with, read from
// /proc/self/cmdline (so nothing is stored at entry); empty when that cannot be read.
std::vector<std::string> process_arguments();

}  // namespace morvik::app
