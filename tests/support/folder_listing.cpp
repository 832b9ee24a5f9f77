/*
 * Walks a folder tree and records each entry under its relative path in a sorted map, so two
 * listings compare equal whatever order the file system returned them in.
 */
#include "support/folder_listing.hpp"

#include "support/temp_dir.hpp"

namespace morvik::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_listing(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) return entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        // Matches only at the root: "sub/.git" is still listed. Skipping the entry alone would not
        // stop the walk from going into it.
        if (relative == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        // Tested first because is_directory follows links and would list a link to a folder as
        // "folder".
        if (it->is_symlink())
            entries[relative] = "link -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[relative] = "folder";
        else
            entries[relative] = "file: " + read_file(it->path());
    }
    return entries;
}

}  // namespace morvik::test
