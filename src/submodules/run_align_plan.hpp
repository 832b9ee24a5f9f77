// The align job's work: checks first, then the submodules deepest first (checkouts, combined
// commits, tags, pushes), last the repository's own combined commit, tag and push.
#pragma once

#include <functional>
#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "network/remote_access.hpp"
#include "submodules/align_plan.hpp"

namespace morvik::submodules {

// "Aligned {count} on {branch} in {short id}[, tagged {tag}][, everything pushed]." with the
// equivalent command lines. Errors: the checks' texts; a failure of a step worded with the steps
// done before it ("… Nothing was changed." or "… Done before it: …"); after the repository's
// commit "Committed {R} on {branch}, but its push failed: {error}", "Committed and pushed {R} on
// {branch}, but its tag's push failed: {error}", "Committed {R} on {branch}, but its tag {tag}
// wasn't made: {error}".
Result<equiv::Outcome> run_align_plan(const std::string& path, const AlignPlan& plan,
                                      network::RemoteAccess& access,
                                      const std::function<void(std::string)>& progress);

}  // namespace morvik::submodules
