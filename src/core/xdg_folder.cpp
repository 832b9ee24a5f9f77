// The XDG folders from the environment, with their defaults under the home folder.
#include "core/xdg_folder.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>

#include "core/app_identity.hpp"

namespace morvik {
namespace {

// An unset, empty or relative value counts as absent, as the XDG base directory rules say.
std::optional<std::filesystem::path> absolute_env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::filesystem::path path = value;
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

Result<std::filesystem::path> xdg_app_folder(const char* variable, std::string_view under_home) {
    if (auto base = absolute_env_path(variable)) return *base / app_identifier;
    if (auto home = absolute_env_path("HOME")) return *home / under_home / app_identifier;
    return fail(fmt::format("neither {} nor HOME names an absolute folder", variable));
}

}  // namespace morvik
