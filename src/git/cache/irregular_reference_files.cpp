// The kinds of the loose reference files, from their stamps: no further look at the folders.
#include "git/cache/irregular_reference_files.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace morvik::git {

namespace fs = std::filesystem;

namespace {

bool is_plain_kind(std::uint32_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode);
}

// A link is followed, as libgit2 follows it; a dangling one is no reference to read.
bool is_plain_entry(const FileStamp& stamp) {
    if (!S_ISLNK(stamp.mode)) return is_plain_kind(stamp.mode);
    struct stat target {};
    return ::stat(stamp.path.c_str(), &target) != 0 || is_plain_kind(target.st_mode);
}

bool lies_in(const fs::path& path, const fs::path& folder) {
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end() && at != path.end();
}

}  // namespace

std::optional<fs::path> first_irregular_reference_file(const StampPlan& plan,
                                                       const std::vector<FileStamp>& stamps) {
    std::vector<fs::path> refs_folders;
    for (const auto& folder : plan.folders)
        if (folder.filename() == "refs") refs_folders.push_back(folder.lexically_normal());
    for (const auto& stamp : stamps) {
        if (!stamp.exists || is_plain_entry(stamp)) continue;
        const fs::path path = stamp.path.lexically_normal();
        if (std::any_of(refs_folders.begin(), refs_folders.end(),
                        [&](const fs::path& folder) { return lies_in(path, folder); }))
            return stamp.path;
    }
    return std::nullopt;
}

}  // namespace morvik::git
