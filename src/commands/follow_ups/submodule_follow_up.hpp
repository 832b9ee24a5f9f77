// The follow-up of the commands that can change the commits recorded for submodules: the
// submodules that were in step before the operation follow it, and LFS files are checked out
// again; all of it inside the operation's repository claim.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/app_state.hpp"
#include "commands/dispatch/guarded_operation.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/work_tree/submodule_row.hpp"

namespace morvik::commands {

// The repository's own submodules as they stood before the operation.
struct SubmoduleStatesBefore {
    std::vector<git::SubmoduleRow> rows;  // read_submodules with an empty prefix, depth 1
};

// Read after the claim and before the operation; none when the repository does not open (the
// operation reports that itself).
SubmoduleStatesBefore read_submodule_states(const std::string& path);

// Brings along the submodules that were in step, then checks LFS files out; appends their command
// lines (the LFS line last) and, when the submodules said something, their message after the
// operation's. Never fails.
equiv::Outcome update_synced_submodules(app::AppState& state, const std::string& path,
                                        const SubmoduleStatesBefore& before, equiv::Outcome outcome);

// The shape with the follow-up: claim, the states before, `work` (answering Result<Outcome>),
// the follow-up when it succeeded, release. A refused claim is the answer and nothing runs.
template <class Work>
Result<equiv::Outcome> run_followed(app::AppState& state, const std::string& path, Work&& work) {
    auto claim = RepositoryClaim::take(*state.jobs, path);
    if (!claim) return fail(claim.error());
    const SubmoduleStatesBefore before = read_submodule_states(path);
    Result<equiv::Outcome> done = std::forward<Work>(work)();
    if (!done) return done;
    return update_synced_submodules(state, path, before, std::move(*done));
}

}  // namespace morvik::commands
