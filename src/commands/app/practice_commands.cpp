// The practice repository's command bodies.
#include "commands/app/practice_commands.hpp"

#include "commands/app/edit_library.hpp"
#include "commands/dispatch/guarded_operation.hpp"
#include "git/opening/worktree_paths.hpp"
#include "jobs/job_registry.hpp"
#include "library/library_profiles.hpp"
#include "library/library_repositories.hpp"
#include "library/practice_repository.hpp"

namespace morvik::commands {
namespace {

// Builds a practice repository on disk and makes the library list it. The folder is derived from
// the data folder each time, and entry_for links it to its library entry, both for the status and
// for the result of a build. A build first writes the files under a claim on the folder, then
// edits the library, and finally reads the entry's id from the edited copy.
constexpr const char* practice_profile = "Practice";
constexpr const char* practice_color = "#a6e3a1";

// Compares with same_path instead of comparing the texts. The pointer leads into library.repos, so
// it is valid only while that library lives and its list is unchanged.
const library::RepoEntry* entry_for(const library::Library& library, const std::string& folder) {
    for (const auto& repo : library.repos)
        if (git::same_path(repo.path, folder)) return &repo;
    return nullptr;
}

// The first profile named exactly "Practice", else a new one with the example identity.
Result<std::string> practice_profile_id(library::Library& library) {
    for (const auto& profile : library.profiles)
        if (profile.name == practice_profile) return profile.id;
    if (auto made = library::create_profile(library, practice_profile, practice_color); !made)
        return fail(made.error());
    if (library.profiles.empty()) return fail("no profile");
    // create_profile's answer isn't used for the id, so the new profile is taken to be the last
    // one; this relies on profiles being appended.
    const std::string id = library.profiles.back().id;
    if (auto named = library::set_profile_identity(library, id, library::practice_author_name,
                                                   library::practice_author_email);
        !named)
        return fail(named.error());
    return id;
}

Status add_practice_repository(library::Library& library, const std::string& folder) {
    // Checked before the profile is looked up, so a repeated build adds neither a second entry nor
    // a new profile, even if the entry was moved elsewhere.
    if (entry_for(library, folder)) return {};
    auto profile_id = practice_profile_id(library);
    if (!profile_id) return fail(profile_id.error());
    return library::add_repository(library, *profile_id, std::nullopt, folder);
}

}  // namespace

Result<PracticeStatus> practice_status(app::AppState& state) {
    const std::string folder = library::practice_work_folder(app::data_folder_of(state)).string();
    auto live = state.library.lock();
    if (!live) return fail(live.error());
    // With an error code, exists reports false on a failed check instead of throwing.
    std::error_code error;
    PracticeStatus status{folder, std::filesystem::exists(std::filesystem::path(folder) / ".git", error),
                          std::nullopt};
    if (const auto* entry = entry_for(**live, folder)) status.repo_id = entry->id;
    return status;
}

Status run_practice_build(jobs::JobRegistry& jobs, const std::string& work_folder,
                          const std::filesystem::path& data_folder) {
    // The named claim lasts until the function returns and so covers the whole build; an unnamed
    // one would end at once.
    auto claim = RepositoryClaim::take(jobs, work_folder);
    if (!claim) return fail(claim.error());
    return library::build_practice_repository_files(data_folder);
}

Result<PracticeResult> build_practice_repository(app::AppState& state) {
    const auto data_folder = app::data_folder_of(state);
    const std::string folder = library::practice_work_folder(data_folder).string();
    // Files come first: a failed build leaves the library without an entry for it.
    if (auto built = run_practice_build(*state.jobs, folder, data_folder); !built) return fail(built.error());
    auto edited =
        edit_library(state, [&](library::Library& l) { return add_practice_repository(l, folder); });
    if (!edited) return fail(edited.error());
    const auto* entry = entry_for(*edited, folder);
    if (!entry) return fail("the practice repository did not reach the Library");
    return PracticeResult{*edited, entry->id};
}

}  // namespace morvik::commands
