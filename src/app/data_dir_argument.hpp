// The --data-dir folder named on the command line.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace morvik::app {

// The data-folder argument of these arguments (those after the program name): the first
// `--data-dir` or `--data-dir=` switch decides. `--data-dir` takes the next argument unless it
// is missing, empty or begins with "-"; `--data-dir=` takes the text after "=" unless it is
// empty. The path is taken unchanged.
std::optional<std::filesystem::path> data_dir_from_arguments(std::span<const std::string> args);

// The data-folder argument of the process's own command line; keeps no state, callable from
// any thread at any time.
std::optional<std::filesystem::path> data_dir_argument();

}  // namespace morvik::app
