// Adding one ignore pattern, shared in ".gitignore" or kept to this clone in ".git/info/exclude".
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

enum class IgnoreFile { Shared, Local };

// The most a file of ignore or attribute patterns is read up to: git's own limit on such a file.
constexpr std::uint64_t largest_pattern_file = 100ull << 20;

// Appends the trimmed pattern as one line; nothing is staged, and a pattern already there answers
// "{pattern} is in {file} already." without commands. Errors: "an ignore pattern is one line", the
// open texts, "a bare repository has no working tree", "could not read {file}: {cause}", "could
// not create {folder}: {cause}", write_atomic's.
Result<equiv::Outcome> add_ignore_pattern(const std::string& path, const std::string& pattern,
                                          IgnoreFile file);

}  // namespace morvik::git
