// Runs a program (git, ssh-keygen, morvik itself) and collects what it printed.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvik::test {

struct ProgramRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

struct RunOptions {
    std::filesystem::path cwd{};               // empty: the test's own working folder
    std::map<std::string, std::string> env{};  // set on top of the test's environment
    std::vector<std::string> unset_env{};      // removed from it
    std::optional<std::string> input{};        // written to standard input, then closed
};

ProgramRun run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

// The folder of the build (for programs the tests start, such as morvik itself).
std::filesystem::path binary_dir();

}  // namespace morvik::test
