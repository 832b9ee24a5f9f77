// Finding and creating the data folder.
#include "app/app_data_folder.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/data_dir_argument.hpp"
#include "core/default_data_folder.hpp"
#include "core/unicode_text.hpp"

namespace morvik::app {
namespace {

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Like create_directories, but every folder made is private to the user: the data folder holds
// SSH trust, agent rules and fleet keys. Existing folders keep their mode. An EEXIST from a
// concurrent creation of the same folder counts as success.
int create_private_folders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code ignored;
    for (auto at = folder; !at.empty() && !std::filesystem::exists(at, ignored); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) == 0) continue;
        const int error = errno;
        if (error != EEXIST || !is_folder(*it)) return error;
    }
    return is_folder(folder) ? 0 : EEXIST;
}

}  // namespace

Result<std::filesystem::path> data_folder_for(const std::optional<std::filesystem::path>& data_dir) {
    std::filesystem::path folder;
    if (data_dir) {
        folder = *data_dir;
    } else {
        auto found = default_data_folder();
        if (!found) return fail(fmt::format("no app data directory: {}", found.error()));
        folder = *found;
    }
    if (int error = create_private_folders(folder); error != 0)
        return fail(fmt::format("could not create {}: {}", replace_invalid_utf8(folder.native()),
                                std::strerror(error)));
    return folder;
}

Result<std::filesystem::path> app_data_folder() {
    return data_folder_for(data_dir_argument());
}

}  // namespace morvik::app
