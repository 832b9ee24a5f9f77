// The submodule steps of an align run, deepest first: the chosen checkouts, the combined commits
// of the submodules whose own submodules moved, the tags, and the pushes.
#pragma once

#include <set>

#include "submodules/align_run.hpp"

namespace morvik::submodules {

// Checkouts, combined commits and tags. Failures: "{path}: {error}" of an operation, "{path} has
// no commit", "{path} already has a branch {branch} elsewhere: its combined commit can't go on
// it", an opening error (unworded).
AlignStep align_submodules(AlignRun& run);

// Only when the plan pushes: each submodule's HEAD through a branch that tracks its server unless
// the server has it, then its tag. Failures: "{path} at {short id} isn't on its server and on no
// branch that tracks one: push it from there first", "{path}: {error}" of a push, an opening or
// listing error (unworded).
AlignStep push_submodules(AlignRun& run);

// The first item of the plan with this path, or null.
const AlignItem* first_item(const AlignPlan& plan, const std::string& path);

// The moved set of the run: the submodules given a chosen commit or a combined commit.
std::set<std::string> moved_by_run(const AlignRun& run);

}  // namespace morvik::submodules
