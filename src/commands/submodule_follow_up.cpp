// The follow-up after an operation that can move HEAD.
#include "commands/submodule_follow_up.hpp"

#include "lfs/lfs_checkout.hpp"

namespace morvik::commands {
namespace {

// TODO(#26): follow_submodules on the submodules that were in step, with the library
// repository's credentials (library_repo_for_path) and a copy of the known hosts; until
// submodules can be read there is never one in step, so nothing is done and nothing is said.
equiv::Outcome follow_synced_submodules(app::AppState&, const std::string&, const SubmoduleStatesBefore&,
                                        equiv::Outcome outcome) {
    return outcome;
}

}  // namespace

SubmoduleStatesBefore read_submodule_states(const std::string&) {
    return {};
}

equiv::Outcome update_synced_submodules(app::AppState& state, const std::string& path,
                                        const SubmoduleStatesBefore& before, equiv::Outcome outcome) {
    outcome = follow_synced_submodules(state, path, before, std::move(outcome));
    if (auto lfs_line = lfs::lfs_follow_up(path)) outcome.commands.push_back(std::move(*lfs_line));
    return outcome;
}

}  // namespace morvik::commands
