// A repository of an ordinary project's shape for the status and log benchmarks: about 85,000
// commits with topic branches merged into main, 1,000 annotated tags, a work tree of 5,000 files,
// cloned afresh, so its objects are in one large pack.
#pragma once

#include <filesystem>

#include "history_repos.hpp"

namespace morvik::bench {

// The clone's work tree under `root`, generated on the first call and kept: as `git clone` leaves
// it (no commit-graph), or with git's default commit-graph written (`GraphForm::Default`; any
// other form is the same). Throws when git fails.
std::filesystem::path ensure_ordinary_repo(const std::filesystem::path& root, GraphForm graph);

}  // namespace morvik::bench
