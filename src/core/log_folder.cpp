// The state folder stands in for the local application data folder Windows logs to.
#include "core/log_folder.hpp"

#include "core/xdg_folder.hpp"

namespace morvik {

Result<std::filesystem::path> log_folder(const std::optional<std::filesystem::path>& data_dir_argument) {
    if (data_dir_argument) return *data_dir_argument / "logs";
    auto state = xdg_app_folder("XDG_STATE_HOME", ".local/state");
    if (!state) return std::unexpected(state.error());
    return *state / "logs";
}

}  // namespace morvik
