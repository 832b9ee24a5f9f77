// Handing each repository's settings layers to the generated configuration.
#include "library/library_settings_view.hpp"

#include "library/inherited_settings.hpp"

namespace morvik::library {

gitconfig::LibrarySettings library_settings_of(const Library& library) {
    gitconfig::LibrarySettings settings{library.git, {}};
    const GitSettingsLayer no_base;
    for (const RepoEntry& repo : library.repos) {
        gitconfig::RepositorySettings entry{repo.id, repo.path, {}};
        // The layers of the first entry with this id, as every reader of the id sees them.
        auto layers = repository_layers(no_base, library, repo.id);
        for (auto layer = layers.begin() + 1; layer != layers.end(); ++layer) entry.layers.push_back(**layer);
        settings.repos.push_back(std::move(entry));
    }
    return settings;
}

}  // namespace morvik::library
