// The library commands' bodies: each names its change of the working copy.
#include "commands/app/library_commands.hpp"

#include <algorithm>

#include "commands/app/edit_library.hpp"
#include "library/library_git_settings.hpp"
#include "library/library_overrides.hpp"
#include "library/library_profiles.hpp"
#include "library/library_projects.hpp"
#include "library/library_repositories.hpp"

namespace morvik::commands {

// Hands out the library and changes it on request. get_library copies the live library while
// holding its lock, so the caller's copy stays unaffected by later edits. The edits instead pass
// edit_library a lambda that alters the Library it is given and answers whether that worked. Most
// lambdas forward to one library function, whose failure becomes the command's answer;
// update_profile and remove_repository hold steps of their own. The lambdas capture the arguments
// by reference, so they must run before the command returns.
Result<Library> get_library(app::AppState& state) {
    auto live = state.library.lock();
    if (!live) return fail(live.error());
    return **live;
}

Result<Library> create_profile(app::AppState& state, const std::string& name, const std::string& color) {
    return edit_library(state, [&](Library& l) { return library::create_profile(l, name, color); });
}

// Runs up to three steps on the same working copy and stops at the first failure. If the new name
// is accepted but the identity is then refused, the live library still has the old name, because
// the half-changed copy is dropped.
Result<Library> update_profile(app::AppState& state, const std::string& profile_id, const std::string& name,
                               const std::string& color, const std::optional<std::string>& ssh_key_path,
                               bool use_agent, const std::optional<std::string>& author_name,
                               const std::optional<std::string>& author_email,
                               std::optional<bool> always_merge_commit) {
    // The return type is spelled out because the branches return different types, a Status and the
    // result of fail, from which the compiler couldn't deduce one.
    return edit_library(state, [&](Library& l) -> Status {
        if (auto updated = library::update_profile(l, profile_id, name, color, ssh_key_path, use_agent);
            !updated)
            return updated;
        // Absent and false differ here: without a value the stored flag stays as it is, while
        // false switches it off.
        if (always_merge_commit) {
            // Looked up by id in the working copy, not in the live library. The pointer leads into
            // that copy and is used only for the assignment below, before set_profile_identity
            // works on the same library.
            library::Profile* profile = library::find_profile(l, profile_id);
            if (!profile) return fail("no such profile");
            profile->always_merge_commit = *always_merge_commit;
        }
        return library::set_profile_identity(l, profile_id, author_name, author_email);
    });
}

Result<Library> delete_profile(app::AppState& state, const std::string& profile_id) {
    return edit_library(state, [&](Library& l) { return library::delete_profile(l, profile_id); });
}

Result<Library> create_project(app::AppState& state, const std::string& profile_id, const std::string& name) {
    return edit_library(state, [&](Library& l) { return library::create_project(l, profile_id, name); });
}

Result<Library> rename_project(app::AppState& state, const std::string& project_id, const std::string& name) {
    return edit_library(state, [&](Library& l) { return library::rename_project(l, project_id, name); });
}

Result<Library> delete_project(app::AppState& state, const std::string& project_id) {
    return edit_library(state, [&](Library& l) { return library::delete_project(l, project_id); });
}

Result<Library> move_project(app::AppState& state, const std::string& project_id,
                             const std::string& profile_id) {
    return edit_library(state, [&](Library& l) { return library::move_project(l, project_id, profile_id); });
}

// This is the entry point for a single addition. add_practice_repository calls
// library::add_repository directly instead, since it already runs inside an edit.
Result<Library> add_repository(app::AppState& state, const std::string& profile_id,
                               const std::optional<std::string>& project_id, const std::string& path) {
    return edit_library(state,
                        [&](Library& l) { return library::add_repository(l, profile_id, project_id, path); });
}

Result<Library> remove_repository(app::AppState& state, const std::string& repo_id) {
    return edit_library(state, [&](Library& l) -> Status {
        // The number of erased entries doubles as the check that the id exists: 0 means nothing
        // matched and the edit is refused.
        if (std::erase_if(l.repos, [&](const library::RepoEntry& r) { return r.id == repo_id; }) == 0)
            return fail("no such repository");
        return {};
    });
}

Result<Library> move_repository(app::AppState& state, const std::string& repo_id,
                                const std::string& profile_id, const std::optional<std::string>& project_id) {
    return edit_library(
        state, [&](Library& l) { return library::move_repository(l, repo_id, profile_id, project_id); });
}

// use_agent is optional here, unlike the plain bool of update_profile, so a project can send no
// value as well as on or off. All three states reach the library function unchanged.
Result<Library> set_project_auth(app::AppState& state, const std::string& project_id,
                                 const std::optional<std::string>& ssh_key_path,
                                 std::optional<bool> use_agent) {
    return edit_library(
        state, [&](Library& l) { return library::set_project_auth(l, project_id, ssh_key_path, use_agent); });
}

// Takes the same optional pair as set_project_auth, but for one repository entry.
Result<Library> set_repository_auth(app::AppState& state, const std::string& repo_id,
                                    const std::optional<std::string>& ssh_key_path,
                                    std::optional<bool> use_agent) {
    return edit_library(
        state, [&](Library& l) { return library::set_repository_auth(l, repo_id, ssh_key_path, use_agent); });
}

// kind and id go on as plain text without a check here, so a wrong kind can only be refused by
// library::set_merge_commit. An absent value is passed on as such and isn't turned into false.
Result<Library> set_merge_commit(app::AppState& state, const std::string& kind, const std::string& id,
                                 std::optional<bool> value) {
    return edit_library(state, [&](Library& l) { return library::set_merge_commit(l, kind, id, value); });
}

// id may be absent, unlike in set_merge_commit, so a kind that needs no id can be addressed. The
// settings layer is handed over as one whole, not field by field.
Result<Library> set_git_settings(app::AppState& state, const std::string& kind,
                                 const std::optional<std::string>& id,
                                 const gitconfig::GitSettingsLayer& settings) {
    return edit_library(state, [&](Library& l) { return library::set_git_settings(l, kind, id, settings); });
}

// The path is passed on as given, with no trimming or existence check at this level.
Result<Library> trust_folder(app::AppState& state, const std::string& path) {
    return edit_library(state, [&](Library& l) { return library::trust_folder(l, path); });
}

}  // namespace morvik::commands
