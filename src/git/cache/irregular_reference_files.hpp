// Loose reference files that are no regular files: libgit2 opens a FIFO there and waits for a
// writer, so the reads that list every reference look at the files' kinds first.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "git/cache/reference_stamps.hpp"

namespace morvik::git {

// The first file inside the plan's refs folders, as `stamps` (taken for `plan`) saw it, that is
// neither a folder nor a regular file, nor a link to one of them; none when there is none.
std::optional<std::filesystem::path> first_irregular_reference_file(const StampPlan& plan,
                                                                    const std::vector<FileStamp>& stamps);

}  // namespace morvik::git
