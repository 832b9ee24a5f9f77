// The folder the clone dialog of a profile suggests for a URL.
#include "commands/reading/clone_destination_command.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>

#include "git/snapshot/clone_destination.hpp"
#include "gitconfig/program_home.hpp"

namespace morvik::commands {
namespace {

// The user's own home: the program points HOME at its own folder for libgit2.
std::optional<std::string> home_folder() {
    if (auto home = gitconfig::real_home()) return home->string();
    if (const char* value = std::getenv("USERPROFILE")) return std::string(value);
    return std::nullopt;
}

}  // namespace

Result<std::string> clone_destination(app::AppState& state, const std::string& profile_id,
                                      const std::string& url) {
    auto library = state.library.lock();
    if (!library) return fail(library.error());
    const auto* profile = library::find_profile(**library, profile_id);
    if (!profile) return fail(fmt::format("no profile with id {}", profile_id));
    std::vector<std::string> paths;
    for (const auto& repo : (*library)->repos)
        if (repo.profile_id == profile_id) paths.push_back(repo.path);
    return git::suggest_clone_destination(url, paths, home_folder(), profile->name);
}

}  // namespace morvik::commands
