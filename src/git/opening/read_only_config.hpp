// A configuration file attached read-only. libgit2 1.5.1 has no write order: it writes to the
// highest level whose backend is writable, so a generated file attached at a level above the
// repository's own file would take its writes. Attached through this backend, it never does.
#pragma once

#include <git2.h>

#include <filesystem>

#include "core/result.hpp"

namespace morvik::git {

// Reads the file's entries now (a missing file has none) and adds them to the configuration at
// the level, replacing what stood there. Error: libgit2's error text.
Status add_read_only_file(git_config* config, const std::filesystem::path& file, git_config_level_t level,
                          const git_repository* repo);

}  // namespace morvik::git
