// One hook of a repository's receive side run as git's receive-pack runs it: in the repository's
// folder, with the environment it sets and the update lines on its standard input, its output
// told line by line as git shows it ("remote: …").
#pragma once

#include <filesystem>
#include <functional>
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

enum class HookEnd {
    Passed,   // exited with 0
    Refused,  // any other end, or it could not be started, as git counts it
    Stopped,  // the program began to stop while it ran: it was ended, with what it started
};

// Each line the hook writes, standard output and error together, without its line feed.
using HookOutput = std::function<void(const std::string&)>;

// The hook of that name in the folder, when it is there as an executable file (git passes over
// one that is not executable).
std::optional<std::filesystem::path> find_hook(const std::filesystem::path& hooks, const std::string& name);

// Runs the hook to its end in a process group of its own; a file without a "#!" line runs with sh,
// as git runs it. When the program stops meanwhile, the whole group is ended (asked, then killed)
// and waited for.
HookEnd run_receive_hook(const HookRun& run, const HookOutput& output);

}  // namespace morvik::network
