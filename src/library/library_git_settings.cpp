// Replacing a level's Git settings layer, and trusting a folder.
#include "library/library_git_settings.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/unicode_text.hpp"
#include "gitconfig/validate_git_settings.hpp"
#include "library/clean_text.hpp"

namespace morvik::library {

namespace {

// The layer the level names, or the lookup's error.
Result<GitSettingsLayer*> layer_of(Library& library, const std::string& level, const std::string& id) {
    // The pointer aims into the library itself, so a write through it changes the stored layer in
    // place. The id is not read at this level.
    if (level == "morvik") return &library.git;
    if (level == "profile") {
        Profile* profile = find_profile(library, id);
        if (!profile) return fail("no such profile");
        return &profile->git;
    }
    if (level == "project") {
        Project* project = find_project(library, id);
        if (!project) return fail("no such project");
        return &project->git;
    }
    if (level == "repo") {
        RepoEntry* repo = find_repo(library, id);
        if (!repo) return fail("no such repository");
        return &repo->git;
    }
    return fail(fmt::format("unknown level: {}", level));
}

}  // namespace

Status set_git_settings(Library& library, const std::string& level, const std::optional<std::string>& id,
                        const GitSettingsLayer& settings) {
    // Settings are checked before the level is looked up, so an unknown level is first checked as
    // Below and only then refused by layer_of. A failure at either point leaves the library as it
    // was.
    auto checked = gitconfig::validate_git_settings(
        settings, level == "morvik" ? gitconfig::LayerLevel::Morvik : gitconfig::LayerLevel::Below);
    if (!checked) return fail(checked.error());
    auto layer = layer_of(library, level, id.value_or(""));
    if (!layer) return fail(layer.error());
    **layer = std::move(*checked);
    return {};
}

Status trust_folder(Library& library, const std::string& folder) {
    std::string cleaned = without_trailing_separators(trim(folder));
    if (cleaned.empty()) return fail("path must not be empty");
    // The edit is made on a copy, so a refusal by set_git_settings leaves the stored list
    // untouched.
    GitSettingsLayer layer = library.git;
    // A list that is already there keeps its mode and entries; the reference points into the copy.
    auto& trusted =
        layer.lists.try_emplace("trusted_folders", gitconfig::ListValue{gitconfig::ListMode::Add, {}})
            .first->second;
    bool listed = std::any_of(trusted.entries.begin(), trusted.entries.end(),
                              [&](const std::string& entry) { return trim(entry) == cleaned; });
    if (!listed) trusted.entries.push_back(cleaned);
    return set_git_settings(library, "morvik", std::nullopt, layer);
}

}  // namespace morvik::library
