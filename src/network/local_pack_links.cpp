// Linking or copying a local source's packs and loose objects into a fresh repository.
#include "network/local_pack_links.hpp"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "git/base/handles.hpp"
#include "network/local_source.hpp"

namespace morvik::network {
namespace {

namespace fs = std::filesystem;

// Fills an empty repository with hard links to the packs of a repository on the same machine, so
// that a later fetch finds the objects already there. It first checks that the source is whole and
// the target empty, then lists the complete packs and links them one by one. Either all the listed
// files end up linked or the ones made so far are removed and the answer is false.
fs::path objects_folder(git_repository* repo) {
    return fs::path{git_repository_commondir(repo)} / "objects";
}

bool has_entries(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it{folder, error};
    return !error && it != fs::directory_iterator{};
}

// No pack and no loose object: only "info" (without alternates) and empty folders.
bool holds_no_objects(const fs::path& objects) {
    std::error_code error;
    for (fs::directory_iterator it{objects, error}, end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // In "info" only an alternates file counts, since it lends the repository another one's
        // objects. Under any other name, such as "pack" or the two-digit folders of loose objects,
        // a single entry is enough.
        if (name == "info" ? fs::exists(it->path() / "alternates") : has_entries(it->path())) return false;
    }
    // A listing that broke off proves nothing, so the folder does not pass as empty.
    return !error;
}

// Each pack with its index, the pack first: libgit2 takes up a pack through its index.
std::vector<fs::path> pack_files(const fs::path& pack_folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it{pack_folder, error}, end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".pack") continue;
        fs::path index = it->path();
        index.replace_extension(".idx");
        // Links are not followed here: a pack or index that is a symbolic link, or a pack without
        // its index, leaves out the pair.
        if (!fs::is_regular_file(it->symlink_status()) ||
            !fs::is_regular_file(fs::symlink_status(index, error)))
            continue;
        files.push_back(it->path());
        files.push_back(index);
    }
    return files;
}

}  // namespace

bool link_local_packs(git_repository* repo, const std::string& url) {
    auto found = open_local_repository(url);
    if (!found) return false;
    const git::Repository& source = found->repo;
    const fs::path from = objects_folder(source.get());
    const fs::path to = objects_folder(repo);
    if (is_shallow_repository(source.get()) || fs::exists(from / "info" / "alternates") ||
        !holds_no_objects(to))
        return false;
    const auto files = pack_files(from / "pack");
    if (files.empty()) return false;
    std::vector<fs::path> made;
    for (const auto& file : files) {
        std::error_code error;
        // A hard link cannot cross file systems, so a source on another disk fails at the first
        // file.
        fs::create_hard_link(file, to / "pack" / file.filename(), error);
        if (error) {
            // Going backwards removes an index before the pack it describes, so no index is left
            // pointing at a missing pack in between.
            for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, error);
            return false;
        }
        made.push_back(to / "pack" / file.filename());
    }
    git_odb* raw_odb = nullptr;
    // An object database that was opened before the links were made has to look at the pack folder
    // again to see them. The links stay valid if this fails, so the answer is still true.
    if (git_repository_odb(&raw_odb, repo) == 0) git_odb_refresh(git::Odb{raw_odb}.get());
    git_error_clear();
    return true;
}

}  // namespace morvik::network
