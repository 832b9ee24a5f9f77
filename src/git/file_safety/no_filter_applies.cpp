// Whether a checkout can write blobs as they are.
#include "git/file_safety/no_filter_applies.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// Any failure but ENOENT counts as present, so a folder that may not be searched leads to the
// cautious answer. A dangling link counts too.
bool exists_at(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// core.autocrlf "true" or "input" converts line endings without any attribute; a value that is
// not a boolean counts as on.
bool converts_line_endings(git_repository* repo) {
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) return true;
    Config config{raw};
    git_buf value = GIT_BUF_INIT;
    int rc = git_config_get_string_buf(&value, config.get(), "core.autocrlf");
    // Only a missing setting means off; a read that fails otherwise answers true, which makes
    // no_filter_applies say false.
    if (rc == GIT_ENOTFOUND) {
        git_error_clear();
        return false;
    }
    if (rc < 0) return true;
    std::string text = value.ptr;
    git_buf_dispose(&value);
    int on = 0;
    if (text == "input" || git_config_parse_bool(&on, text.c_str()) < 0) {
        git_error_clear();
        return true;
    }
    return on != 0;
}

// Any file in libgit2's search path of the level named `name` (the folders are joined with ':').
bool search_path_holds(git_config_level_t level, std::string_view name) {
    git_buf paths = GIT_BUF_INIT;
    if (git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, level, &paths) < 0) return true;
    std::string_view list = paths.ptr ? paths.ptr : "";
    bool found = false;
    // With "/a:/b" the first round takes /a and leaves /b; the second finds no colon, takes /b and
    // empties the list. An empty piece is skipped, as it would name a file in the process's
    // current folder. The list is a view into the buffer, which must outlive the loop.
    while (!found && !list.empty()) {
        auto end = list.find(':');
        auto folder = list.substr(0, end);
        if (!folder.empty()) found = exists_at(fs::path(std::string(folder)) / std::string(name));
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    }
    git_buf_dispose(&paths);
    return found;
}

bool attributes_outside_the_tree(git_repository* repo) {
    if (exists_at(fs::path(git_repository_commondir(repo)) / "info" / "attributes")) return true;
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) return true;
    Config config{raw};
    git_buf value = GIT_BUF_INIT;
    int rc = git_config_get_string_buf(&value, config.get(), "core.attributesfile");
    git_buf_dispose(&value);
    // A configured path counts whether or not its file exists, and so does a failed read; the
    // default places are searched only when it is unset.
    if (rc != GIT_ENOTFOUND) return true;
    git_error_clear();
    return search_path_holds(GIT_CONFIG_LEVEL_XDG, "attributes") ||
           search_path_holds(GIT_CONFIG_LEVEL_SYSTEM, "gitattributes");
}

struct FolderWalk {
    git_index* index;
    fs::path work;
    bool found = false;
};

bool folder_has_attributes(const FolderWalk& walk, const std::string& folder) {
    std::string path = folder + ".gitattributes";
    // A conflicted file has no stage 0 entry, only some of stages 1 to 3.
    for (int stage = 0; stage <= 3; ++stage)
        if (git_index_get_bypath(walk.index, path.c_str(), stage)) return true;
    return exists_at(walk.work / path);
}

int look_at_folder(const char* root, const git_tree_entry* entry, void* payload) {
    auto& walk = *static_cast<FolderWalk*>(payload);
    std::string_view name = git_tree_entry_name(entry);
    if (git_tree_entry_type(entry) != GIT_OBJECT_TREE) {
        walk.found = name == ".gitattributes";
    } else {
        // The root is empty at the top and otherwise ends with a slash: entry b under a/ is
        // checked as a/b/. A .gitattributes in that folder of the tree is met later, when the walk
        // enters it.
        walk.found = folder_has_attributes(walk, std::string(root) + std::string(name) + "/");
    }
    // A positive value would only skip the folder in a pre-order walk; a negative one ends it, so
    // a true result is never overwritten.
    return walk.found ? -1 : 0;  // stops the walk at the first
}

}  // namespace

bool no_filter_applies(git_repository* repo, const git_tree* target) {
    const char* work = git_repository_workdir(repo);
    if (!work || converts_line_endings(repo) || attributes_outside_the_tree(repo)) return false;
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo) < 0) {
        git_error_clear();
        return false;
    }
    Index index{raw};
    FolderWalk walk{index.get(), work};
    // The walk calls back for entries beneath the root, not for the root itself, so the top folder
    // is checked here.
    if (folder_has_attributes(walk, "")) return false;
    int rc = git_tree_walk(target, GIT_TREEWALK_PRE, look_at_folder, &walk);
    git_error_clear();
    // The callback's own stop and a libgit2 failure both give a negative rc, and both answer
    // false.
    return rc == 0 && !walk.found;
}

}  // namespace morvik::git
