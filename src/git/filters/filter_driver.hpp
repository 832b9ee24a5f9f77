// A filter driver named by a path's "filter" attribute, as the configuration defines it: its
// clean, smudge and process commands and whether it is required.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

enum class FilterDirection { Clean, Smudge };

struct FilterDriver {
    std::string name;
    std::string clean;    // empty: none
    std::string smudge;   // empty: none
    std::string process;  // empty: none; when set it serves both directions
    bool required = false;
};

// The driver `name` from the configuration git reads: the environment (GIT_CONFIG_COUNT and
// GIT_CONFIG_PARAMETERS), every level the repository has, and beneath those the user's own git
// files (system, XDG, ~/.gitconfig), with the files all of them include as git includes them;
// none when no level sets any of its keys. Error: the environment's fault git refuses to run with.
Result<std::optional<FilterDriver>> filter_driver(git_repository* repo, const std::string& name);

// The single-file command for the direction; empty when the driver has none or has a process.
const std::string& driver_command(const FilterDriver& driver, FilterDirection direction);

}  // namespace morvik::git
