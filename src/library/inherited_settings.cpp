// Resolving a repository's settings through its project and profile.
#include "library/inherited_settings.hpp"

namespace morvik::library {

namespace {

const Project* project_of(const Library& library, const RepoEntry& repo) {
    return repo.project_id ? find_project(library, *repo.project_id) : nullptr;
}

// The pair of a level that sets either half, or none.
template <class Level>
std::optional<RepositoryAuth> auth_set_at(const Level& level) {
    if (!level.ssh_key_path && !level.use_agent) return std::nullopt;
    return RepositoryAuth{level.ssh_key_path, level.use_agent.value_or(false)};
}

}  // namespace

std::vector<const GitSettingsLayer*> repository_layers(const GitSettingsLayer& base, const Library& library,
                                                       const std::string& repo_id) {
    std::vector<const GitSettingsLayer*> layers{&base, &library.git};
    const RepoEntry* repo = find_repo(library, repo_id);
    if (!repo) return layers;
    if (const Profile* profile = find_profile(library, repo->profile_id)) layers.push_back(&profile->git);
    if (const Project* project = project_of(library, *repo)) layers.push_back(&project->git);
    layers.push_back(&repo->git);
    return layers;
}

std::optional<RepositoryAuth> repository_auth(const Library& library, const std::string& repo_id) {
    const RepoEntry* repo = find_repo(library, repo_id);
    if (!repo) return std::nullopt;
    if (auto own = auth_set_at(*repo)) return own;
    if (const Project* project = project_of(library, *repo))
        if (auto inherited = auth_set_at(*project)) return inherited;
    if (const Profile* profile = find_profile(library, repo->profile_id))
        return RepositoryAuth{profile->ssh_key_path, profile->use_agent};
    return RepositoryAuth{};
}

bool merge_commit_for(const Library& library, const std::string& repo_id) {
    const RepoEntry* repo = find_repo(library, repo_id);
    if (!repo) return false;
    std::optional<bool> value = repo->always_merge_commit;
    if (!value)
        if (const Project* project = project_of(library, *repo)) value = project->always_merge_commit;
    if (value) return *value;
    const Profile* profile = find_profile(library, repo->profile_id);
    return profile && profile->always_merge_commit;
}

}  // namespace morvik::library
