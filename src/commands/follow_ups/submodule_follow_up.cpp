// The follow-up after an operation that can move HEAD.
#include "commands/follow_ups/submodule_follow_up.hpp"

#include <algorithm>

#include "commands/dispatch/library_repo_for_path.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/read_submodules.hpp"
#include "lfs/lfs_checkout.hpp"
#include "library/inherited_settings.hpp"
#include "submodules/follow_submodules.hpp"

namespace morvik::commands {
namespace {

// The key and agent flag of the library repository that holds the path; none without one, or
// with a poisoned library lock. The lock is held only for the look-up.
network::CredentialSettings credentials_for(app::AppState& state, const std::string& path) {
    auto library = state.library.lock();
    if (!library) return {};
    const auto* entry = library_repo_for_path((*library)->repos, normalize_slashes(path));
    if (!entry) return {};
    auto auth = library::repository_auth(**library, entry->id);
    if (!auth) return {};
    network::CredentialSettings settings;
    if (auth->ssh_key_path) settings.key_path = *auth->ssh_key_path;
    settings.use_agent = auth->use_agent;
    return settings;
}

// A copy of the hosts and the switch; a poisoned lock gives no hosts with the switch on.
sshtrust::KnownHosts known_hosts_copy(app::AppState& state) {
    auto copy = sshtrust::working_copy(state.known_hosts_store);
    return copy ? std::move(*copy) : sshtrust::KnownHosts{};
}

// Nobody to ask without a job: no passphrase, no host-key decision. The host-key events recorded
// in the copy are dropped with it; the library and the known hosts are read only when a submodule
// was in step.
equiv::Outcome follow_synced_submodules(app::AppState& state, const std::string& path,
                                        const SubmoduleStatesBefore& before, equiv::Outcome outcome) {
    const bool any_in_sync = std::any_of(before.rows.begin(), before.rows.end(),
                                         [](const auto& row) { return row.state == git::kInSync; });
    if (!any_in_sync) return outcome;
    auto known_hosts = known_hosts_copy(state);
    submodules::SubmoduleNetwork network{
        credentials_for(state, path), known_hosts,
        [](const std::filesystem::path&) { return std::optional<std::string>{}; },
        [](const sshtrust::TrustQuestion&) { return false; }};
    return submodules::follow_after_operation(path, before.rows, network, std::move(outcome));
}

}  // namespace

SubmoduleStatesBefore read_submodule_states(const std::string& path) {
    SubmoduleStatesBefore before;
    if (auto repo = git::open_repo_at(path)) git::read_submodules(repo->get(), "", 1, before.rows);
    return before;
}

equiv::Outcome update_synced_submodules(app::AppState& state, const std::string& path,
                                        const SubmoduleStatesBefore& before, equiv::Outcome outcome) {
    outcome = follow_synced_submodules(state, path, before, std::move(outcome));
    if (auto lfs_line = lfs::lfs_follow_up(path)) outcome.commands.push_back(std::move(*lfs_line));
    return outcome;
}

}  // namespace morvik::commands
