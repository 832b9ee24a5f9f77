// The XDG data folder stands in for the roaming application data folder of Windows.
#include "core/default_data_folder.hpp"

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

Result<std::filesystem::path> default_data_folder() {
    if (auto data_home = absolute_env_path("XDG_DATA_HOME")) return *data_home / app_identifier;
    if (auto home = absolute_env_path("HOME")) return *home / ".local" / "share" / app_identifier;
    return fail("neither XDG_DATA_HOME nor HOME names an absolute folder");
}

}  // namespace morvik
