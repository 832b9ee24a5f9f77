// Finding the links in a checkout's way and setting them aside while it writes.
#include "git/links_in_the_way.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/repository_index.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// Works out which symbolic links in a work tree stand where a checkout writes or removes files,
// and moves them into a temporary folder inside the git folder until it is done. Path lists come
// from a tree or the index, and ParentFolders walks each path's parents to find the first link
// above it. The links found go to LinksAside::set_aside, which renames them away; put_back, also
// run by the destructor, returns them. The returned LinksAside must therefore stay alive until the
// checkout has finished writing.
enum class WorkEntry { Missing, Link, Folder, Other };

WorkEntry work_entry(const fs::path& work, const std::string& relative) {
    struct stat info {};
    // lstat describes the link itself, not its target. Any failure reads as Missing, not only an
    // absent entry.
    if (::lstat((work / relative).c_str(), &info) != 0) return WorkEntry::Missing;
    if (S_ISLNK(info.st_mode)) return WorkEntry::Link;
    if (S_ISDIR(info.st_mode)) return WorkEntry::Folder;
    return WorkEntry::Other;
}

int collect_tree_path(const char* root, const git_tree_entry* entry, void* payload) {
    // Returning 0 for a folder lets the walk go on into it, so its files arrive later with the
    // folder in `root`.
    if (git_tree_entry_type(entry) == GIT_OBJECT_TREE) return 0;
    auto& paths = *static_cast<std::vector<CheckoutPath>*>(payload);
    paths.push_back({std::string{root} + git_tree_entry_name(entry),
                     git_tree_entry_filemode(entry) == GIT_FILEMODE_LINK});
    return 0;
}

// The parent folders of work paths, each looked at once. A walk stops at the first folder that
// is a link or missing: what lies past a link is outside the work tree and never looked at.
class ParentFolders {
public:
    // Keeps a reference, so the caller's path must outlive this object.
    explicit ParentFolders(const fs::path& work) : work_(work) {}

    // The link standing at a parent folder of the path, or an empty text.
    std::string link_above(const std::string& relative) {
        // For "a/b/c.txt" this looks at "a", then "a/b", and never at the last name itself.
        for (std::size_t slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', slash + 1)) {
            const std::string folder = relative.substr(0, slash);
            // The Folder value is only a placeholder: a new key is looked up at once, while a
            // known one keeps its first answer even if the disk has changed since.
            auto [at, fresh] = seen_.try_emplace(folder, WorkEntry::Folder);
            if (fresh) at->second = work_entry(work_, folder);
            if (at->second == WorkEntry::Link) return folder;
            if (at->second != WorkEntry::Folder) return {};
        }
        return {};
    }

private:
    const fs::path& work_;
    std::unordered_map<std::string, WorkEntry> seen_;
};

// Reads errno, so call it before anything else can overwrite the failed call's value.
std::string os_error_text() {
    return std::strerror(errno);
}

}  // namespace

Result<std::vector<CheckoutPath>> tree_checkout_paths(git_tree* tree) {
    std::vector<CheckoutPath> paths;
    if (int rc = git_tree_walk(tree, GIT_TREEWALK_PRE, collect_tree_path, &paths); rc < 0)
        return fail(take_git_error(rc).text());
    return paths;
}

std::vector<CheckoutPath> index_checkout_paths(git_index* index) {
    std::vector<CheckoutPath> paths;
    for (std::size_t i = 0; i < git_index_entrycount(index); ++i) {
        const git_index_entry* entry = git_index_get_byindex(index, i);
        paths.push_back({entry->path, entry->mode == GIT_FILEMODE_LINK});
    }
    return paths;
}

// A link standing at `relative` itself does not count, only one above it.
bool is_beyond_link(const fs::path& work, const std::string& relative) {
    return !ParentFolders{work}.link_above(relative).empty();
}

std::string first_path_beyond_link(const fs::path& work, const std::vector<CheckoutPath>& paths) {
    ParentFolders parents{work};
    for (const auto& p : paths)
        if (!parents.link_above(p.path).empty()) return p.path;
    return {};
}

// A written path also counts when it is a plain file and a link stands at its own place; for a
// removed path only a link above it matters. Since each walk ends at the topmost link, no link in
// the result lies beneath another, so they can be renamed in any order.
std::vector<std::string> links_in_the_way(const fs::path& work, const std::vector<CheckoutPath>& written,
                                          const std::vector<CheckoutPath>& removed) {
    ParentFolders parents{work};
    std::vector<std::string> links;
    for (const auto* list : {&written, &removed})
        for (const auto& p : *list) {
            std::string above = parents.link_above(p.path);
            if (!above.empty())
                links.push_back(std::move(above));
            else if (list == &written && !p.is_link && work_entry(work, p.path) == WorkEntry::Link)
                links.push_back(p.path);
        }
    // Many files under one linked folder report the same link: "docs/a" and "docs/b" both give
    // "docs". A second rename of it would fail.
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    return links;
}

// Reports only links above the target's paths, not ones at the paths themselves, and leaves out
// those the index records as links.
Result<std::vector<std::string>> links_blocking_checkout(git_repository* repo, const fs::path& work,
                                                         git_tree* target) {
    auto written = tree_checkout_paths(target);
    if (!written) return fail(written.error());
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    ParentFolders parents{work};
    std::vector<std::string> links;
    for (const auto& p : *written) {
        std::string above = parents.link_above(p.path);
        if (above.empty()) continue;
        // Stage 0 only, so a link known just by conflict entries counts as blocking.
        const git_index_entry* tracked = git_index_get_bypath(index->get(), above.c_str(), 0);
        if (!tracked || tracked->mode != GIT_FILEMODE_LINK) links.push_back(std::move(above));
    }
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    return links;
}

Result<LinksAside> LinksAside::set_aside(git_repository* repo, const fs::path& work,
                                         const std::vector<std::string>& links) {
    // An empty folder_ marks an object with nothing to put back, and no temporary folder is made.
    if (links.empty()) return LinksAside{work, {}};
    std::string folder_template = (fs::path{git_repository_path(repo)} / "morvik-links-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so folder_template holds the real name
    // afterwards.
    if (!::mkdtemp(folder_template.data()))
        return fail(fmt::format("could not set aside {}: {}", links.front(), os_error_text()));
    // Built before the first rename, so that a failure halfway returns through its destructor,
    // which puts back the links already moved.
    LinksAside aside{work, folder_template};
    for (const auto& link : links) {
        // Each link is stored under its position in moved_ ("0", "1", ...), which is how put_back
        // finds it; hence it is recorded only after its rename succeeded.
        const fs::path to = aside.folder_ / std::to_string(aside.moved_.size());
        if (::rename((work / link).c_str(), to.c_str()) != 0)
            return fail(fmt::format("could not set aside {}: {}", link, os_error_text()));
        aside.moved_.push_back(link);
    }
    return aside;
}

LinksAside::LinksAside(LinksAside&& other) noexcept
    : work_(std::move(other.work_)), folder_(std::move(other.folder_)), moved_(std::move(other.moved_)) {
    // A moved-from path need not be empty. Clearing it keeps the old object's destructor from
    // putting the links back early.
    other.folder_.clear();
    other.moved_.clear();
}

LinksAside::~LinksAside() {
    put_back();
}

// A link returns only if its parent is a real folder and its place is still empty. If the checkout
// wrote a file there, that file stays and the stored link is deleted, which also leaves the folder
// empty for rmdir.
void LinksAside::put_back() noexcept {
    if (folder_.empty()) return;
    for (std::size_t i = 0; i < moved_.size(); ++i) {
        const fs::path from = folder_ / std::to_string(i);
        const std::string& link = moved_[i];
        const auto slash = link.rfind('/');
        const bool parent_is_folder =
            slash == std::string::npos || work_entry(work_, link.substr(0, slash)) == WorkEntry::Folder;
        if (!(parent_is_folder && work_entry(work_, link) == WorkEntry::Missing &&
              ::rename(from.c_str(), (work_ / link).c_str()) == 0))
            ::unlink(from.c_str());
    }
    ::rmdir(folder_.c_str());
    // Makes a second call, such as the destructor's after an explicit one, do nothing.
    folder_.clear();
}

Result<LinksAside> set_links_aside_for_commit(git_repository* repo, const fs::path& work,
                                              git_commit* target) {
    git_tree* raw = nullptr;
    if (int rc = git_commit_tree(&raw, target); rc < 0) return fail(take_git_error(rc).text());
    Tree tree{raw};
    auto written = tree_checkout_paths(tree.get());
    if (!written) return fail(written.error());
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    // Every index entry is passed as possibly removed, whether or not the target still has it.
    return LinksAside::set_aside(repo, work,
                                 links_in_the_way(work, *written, index_checkout_paths(index->get())));
}

// Sorts each given path by what the target and the index hold: a file in the target counts as
// written, an index entry as removed, and a path can be both.
Result<LinksAside> set_links_aside_at(git_repository* repo, const fs::path& work, git_tree* target,
                                      const std::vector<std::string>& paths) {
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    std::vector<CheckoutPath> written;
    std::vector<CheckoutPath> removed;
    for (const auto& path : paths) {
        git_tree_entry* raw = nullptr;
        if (git_tree_entry_bypath(&raw, target, path.c_str()) == 0) {
            TreeEntry entry{raw};
            if (git_tree_entry_type(entry.get()) != GIT_OBJECT_TREE)
                written.push_back({path, git_tree_entry_filemode(entry.get()) == GIT_FILEMODE_LINK});
        }
        // A conflicted path has no stage 0 entry, so the other stages are tried; one hit is
        // enough, as only the path matters for removals.
        for (int stage = 0; stage <= 3; ++stage)
            if (const git_index_entry* entry = git_index_get_bypath(index->get(), path.c_str(), stage)) {
                removed.push_back({path, entry->mode == GIT_FILEMODE_LINK});
                break;
            }
    }
    // Look-ups that found nothing leave an error text in libgit2, which a later failure could
    // otherwise report as its own.
    git_error_clear();
    return LinksAside::set_aside(repo, work, links_in_the_way(work, written, removed));
}

}  // namespace morvik::git
