// The folder the clone dialog of a profile suggests for a URL.
#include "commands/clone_destination_command.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>

#include "git/clone_destination.hpp"

namespace morvik::commands {
namespace {

// Suggests a clone folder from the URL, the profile's name, the paths of its repositories and the
// home folder, which may be absent.
std::optional<std::string> home_folder() {
    // HOME is tried first, so it wins when both are set.
    for (const char* name : {"HOME", "USERPROFILE"})
        if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

}  // namespace

Result<std::string> clone_destination(app::AppState& state, const std::string& profile_id,
                                      const std::string& url) {
    // The lock is held until return, because profile points into the library and its name is still
    // read in the last line.
    auto library = state.library.lock();
    if (!library) return fail(library.error());
    const auto* profile = library::find_profile(**library, profile_id);
    if (!profile) return fail(fmt::format("no profile with id {}", profile_id));
    std::vector<std::string> paths;
    // Only this profile's repositories count; with none, the list stays empty and is still passed
    // on.
    for (const auto& repo : (*library)->repos)
        if (repo.profile_id == profile_id) paths.push_back(repo.path);
    return git::suggest_clone_destination(url, paths, home_folder(), profile->name);
}

}  // namespace morvik::commands
