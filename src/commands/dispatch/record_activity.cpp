// Recording an operation in the activity log and telling the window about it.
#include "commands/dispatch/record_activity.hpp"

#include "app/app_state.hpp"
#include "core/json_record.hpp"
#include "core/logging.hpp"
#include "gitconfig/commands_with_git_settings.hpp"
#include "library/activity_log.hpp"
#include "library/library_settings_view.hpp"

namespace morvik::commands {

namespace {

using library::Library;

// What an entry needs of the library, copied so that its lock is gone before the log's is taken.
struct LibraryPart {
    std::string repo;
    std::vector<std::string> commands;
    std::vector<std::string> key_paths;
};

// Collects the paths from profiles, projects and repositories alike, not just from the one being
// logged, since a command line may mention any of them. Duplicates are kept.
std::vector<std::string> key_paths_of(const Library& library) {
    std::vector<std::string> paths;
    auto take = [&](const std::optional<std::string>& path) {
        if (path) paths.push_back(*path);
    };
    for (const auto& profile : library.profiles) take(profile.ssh_key_path);
    for (const auto& project : library.projects) take(project.ssh_key_path);
    for (const auto& repo : library.repos) take(repo.ssh_key_path);
    return paths;
}

std::optional<LibraryPart> library_part(app::AppState& state, const std::string& repo_id,
                                        const std::vector<std::string>& commands) {
    // Held until this function returns. Everything placed in `part` is a copy, so nothing refers
    // to the library after the lock is gone.
    auto library = state.library.lock();
    if (!library) return std::nullopt;
    LibraryPart part;
    // An unknown id leaves the name empty, and the entry is still written.
    if (const auto* repo = library::find_repo(**library, repo_id)) part.repo = repo->name;
    // Computed here because the settings are read from the locked library.
    part.commands = gitconfig::effective_git_settings(
        app::data_folder_of(state), library::library_settings_of(**library), repo_id, commands);
    part.key_paths = key_paths_of(**library);
    return part;
}

// The log's lock lasts only for this call, so it is already released when record_activity emits
// the event.
std::optional<library::Entry> append_entry(app::AppState& state, library::NewEntry entry,
                                           const std::vector<std::string>& key_paths) {
    auto log = state.activity_log.lock();
    // Gives up without a log line, unlike a failed append below, which leaves a warning.
    if (!log) return std::nullopt;
    auto appended = (*log)->append(entry, key_paths);
    if (!appended) {
        log_warn("morvik_lib::commands", "activity log: {}", appended.error());
        return std::nullopt;
    }
    return std::move(*appended);
}

}  // namespace

// Runs in three steps: copy from the library, append to the log, tell the window. Each step needs
// the one before it, and a failure ends the call with none, so callers can ignore the answer.
std::optional<library::Entry> record_activity(app::AppHandle& app, const std::string& repo_id,
                                              const std::string& kind, const std::string& text,
                                              const std::vector<std::string>& commands,
                                              const std::optional<library::ActivityAgent>& agent) {
    auto state = app.registry().find<app::AppState>();
    if (!state) return std::nullopt;
    auto part = library_part(*state, repo_id, commands);
    if (!part) return std::nullopt;
    // Moves the name and command lines out of `part`; only key_paths is still whole afterwards,
    // and it is passed by reference for the blanking.
    auto entry = append_entry(*state,
                              {.repo_id = repo_id,
                               .repo = std::move(part->repo),
                               .kind = kind,
                               .text = text,
                               .commands = std::move(part->commands),
                               .agent = agent},
                              part->key_paths);
    if (!entry) return std::nullopt;
    // Sends the entry that append answered, not the input, so the window sees the blanked form. It
    // comes after the append so that no event announces an entry the log refused.
    app.emit("log-entry", json::encode(*entry));
    return entry;
}

}  // namespace morvik::commands
