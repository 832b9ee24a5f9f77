// Finding and creating the data folder.
#include "app/app_data_folder.hpp"

#include <fmt/format.h>

#include "app/data_dir_argument.hpp"
#include "core/default_data_folder.hpp"
#include "core/private_folder.hpp"
#include "core/unicode_text.hpp"

namespace morvik::app {

Result<std::filesystem::path> data_folder_for(const std::optional<std::filesystem::path>& data_dir) {
    std::filesystem::path folder;
    // A folder named by the caller skips the per-user lookup, so a failure there cannot stop a run
    // that has its own folder.
    if (data_dir) {
        folder = *data_dir;
    } else {
        auto found = default_data_folder();
        if (!found) return fail(fmt::format("no app data directory: {}", found.error()));
        folder = *found;
    }
    // An error value here means failure, so a returned path is one whose creation step succeeded.
    // Paths may hold any bytes, hence the UTF-8 repair for the message.
    if (auto error = create_private_folders(folder))
        return fail(
            fmt::format("could not create {}: {}", replace_invalid_utf8(folder.native()), error.message()));
    return folder;
}

Result<std::filesystem::path> app_data_folder() {
    return data_folder_for(data_dir_argument());
}

}  // namespace morvik::app
