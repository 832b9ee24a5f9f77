// Creating the program's folders private to the user.
#include "core/private_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace morvik {

namespace {

// Makes a folder path level by level: it collects the levels that do not exist, walking up from
// the target, then creates them outermost first. Checks go through stat, so a link to a folder
// counts as one.
bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::error_code system_error(int code) {
    return {code, std::generic_category()};
}

}  // namespace

std::error_code create_private_folders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code ignored;
    for (auto at = folder; !at.empty() && !std::filesystem::exists(at, ignored); at = at.parent_path()) {
        missing.push_back(at);
        // The root is its own parent, so the walk must stop here.
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) == 0) continue;
        const int error = errno;
        if (error != EEXIST || !is_folder(*it)) return system_error(error);
    }
    // With nothing missing, this still catches a file in the folder's place.
    return is_folder(folder) ? std::error_code{} : system_error(EEXIST);
}

}  // namespace morvik
