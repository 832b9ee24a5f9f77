// The follow-up after an operation that can move HEAD.
#include "commands/submodule_follow_up.hpp"

#include <optional>

namespace morvik::commands {
namespace {

// TODO(#26): follow_submodules on the submodules that were in step, with the library
// repository's credentials (library_repo_for_path) and a copy of the known hosts; until
// submodules can be read there is never one in step, so nothing is done and nothing is said.
equiv::Outcome follow_synced_submodules(app::AppState&, const std::string&, const SubmoduleStatesBefore&,
                                        equiv::Outcome outcome) {
    return outcome;
}

// TODO(#29): checkout_lfs_files, answering "git lfs checkout" when it checked files out, then
// protect_lockable_files; until the LFS client exists nothing is checked out and no line is added.
std::optional<std::string> checkout_lfs_files_after(const std::string&) {
    return std::nullopt;
}

}  // namespace

SubmoduleStatesBefore read_submodule_states(const std::string&) {
    return {};
}

equiv::Outcome update_synced_submodules(app::AppState& state, const std::string& path,
                                        const SubmoduleStatesBefore& before, equiv::Outcome outcome) {
    outcome = follow_synced_submodules(state, path, before, std::move(outcome));
    if (auto lfs_line = checkout_lfs_files_after(path)) outcome.commands.push_back(std::move(*lfs_line));
    return outcome;
}

}  // namespace morvik::commands
