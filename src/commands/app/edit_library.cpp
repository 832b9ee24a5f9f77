// The library edit and the undoing of its writes when a later step fails.
#include "commands/app/edit_library.hpp"

#include <fmt/format.h>

#include "agent/agent_access_file.hpp"
#include "agent/prune_agent_access.hpp"
#include "gitconfig/generated_config_writer.hpp"
#include "library/library_access_view.hpp"
#include "library/library_file.hpp"
#include "library/library_settings_view.hpp"

namespace morvik::commands {

namespace {

using library::Library;

// What a failed edit had already written.
enum class Written { LibraryFile, LibraryFileAndConfig };

// Writes back, from the live library, what the edit had written, so that an edit answered as
// failed leaves nothing of itself behind. Answers the text to reply: the failure's, followed by
// what could not be put back.
std::string put_back(app::AppState& state, Library& live, const Library& edited, const std::string& failure,
                     Written written) {
    if (auto saved = library::save_library(live, state.library_path); !saved) {
        // library.json keeps the edit; making it live as well keeps the file and memory alike.
        live = edited;
        return fmt::format("{}; the change was kept, as library.json could not be put back: {}", failure,
                           saved.error());
    }
    if (written == Written::LibraryFile) return failure;
    if (auto applied =
            gitconfig::apply_git_settings(app::data_folder_of(state), library::library_settings_of(live));
        !applied)
        return fmt::format("{}; the generated git configuration could not be put back: {}", failure,
                           applied.error());
    return failure;
}

}  // namespace

Result<Library> edit_library(app::AppState& state, const LibraryChange& change) {
    auto live = state.library.lock();
    if (!live) return fail(live.error());
    Library edited = **live;
    if (auto changed = change(edited); !changed) return fail(changed.error());

    // Taken before anything is written (library first, then agent access), so that a poisoned
    // lock leaves the files alone. The rules are pruned on a copy that goes live with the library.
    auto access = state.agent_access.lock();
    if (!access) return fail(access.error());
    agent::AgentAccess pruned = **access;
    bool pruned_any =
        agent::prune_agent_access(pruned, agent::library_ids(library::access_library_of(edited)));

    if (auto saved = library::save_library(edited, state.library_path); !saved) return fail(saved.error());
    // On failure the generated files and the process's settings keep their old values.
    if (auto applied =
            gitconfig::apply_git_settings(app::data_folder_of(state), library::library_settings_of(edited));
        !applied)
        return fail(put_back(state, **live, edited, applied.error(), Written::LibraryFile));
    if (pruned_any) {
        if (auto saved = agent::save_agent_access(pruned, state.agent_access_path); !saved)
            return fail(put_back(state, **live, edited, saved.error(), Written::LibraryFileAndConfig));
        **access = std::move(pruned);
    }
    **live = edited;
    return edited;
}

}  // namespace morvik::commands
