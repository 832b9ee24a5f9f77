#include "jobs/job_snapshot.hpp"

#include "jobs/remote_checks.hpp"

namespace morvik::jobs {

CredentialSettings credential_settings(const std::optional<std::string>& key_path, bool use_agent) {
    return {key_path ? std::optional<std::filesystem::path>{*key_path} : std::nullopt, use_agent};
}

Result<git::RepoSnapshot> snapshot_with_remote_checks(app::AppState& state, const std::string& path) {
    auto checks = state.remote_checks.lock();
    if (!checks) return fail(checks.error());
    return git::snapshot_repository(path, find_remote_check(**checks, path));
}

}  // namespace morvik::jobs
