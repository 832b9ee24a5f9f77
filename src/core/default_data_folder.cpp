// The XDG data folder stands in for the roaming application data folder of Windows.
#include "core/default_data_folder.hpp"

#include "core/xdg_folder.hpp"

namespace morvik {

Result<std::filesystem::path> default_data_folder() {
    return xdg_app_folder("XDG_DATA_HOME", ".local/share");
}

}  // namespace morvik
