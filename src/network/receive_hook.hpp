// One hook of a repository's receive side run as git's receive-pack runs it: in the repository's
// folder, with the environment it sets and the update lines on its standard input.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvik::network {

struct HookRun {
    std::filesystem::path program;         // the hook file
    std::filesystem::path folder;          // where it runs: the repository's git folder
    std::vector<std::string> arguments;    // after the program
    std::vector<std::string> environment;  // "NAME=value" added to (or replacing in) ours
    std::string input;                     // its standard input
};

// The hook of that name in the folder, when it is there as an executable file (git passes over
// one that is not executable).
std::optional<std::filesystem::path> find_hook(const std::filesystem::path& hooks, const std::string& name);

// Runs the hook to its end, its output read and dropped; whether it exited with 0. A hook that
// cannot be started counts as one that refused, as git counts it.
bool run_receive_hook(const HookRun& run);

}  // namespace morvik::network
