// Finding the links in a checkout's way and setting them aside while it writes.
#include "git/file_safety/links_in_the_way.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "core/write_atomic.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/repository_index.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

enum class WorkEntry { Missing, Link, Folder, Other };

WorkEntry work_entry(const fs::path& work, const std::string& relative) {
    struct stat info {};
    if (::lstat((work / relative).c_str(), &info) != 0) return WorkEntry::Missing;
    if (S_ISLNK(info.st_mode)) return WorkEntry::Link;
    if (S_ISDIR(info.st_mode)) return WorkEntry::Folder;
    return WorkEntry::Other;
}

int collect_tree_path(const char* root, const git_tree_entry* entry, void* payload) {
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
    explicit ParentFolders(const fs::path& work) : work_(work) {}

    // The link standing at a parent folder of the path, or an empty text.
    std::string link_above(const std::string& relative) {
        for (std::size_t slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', slash + 1)) {
            const std::string folder = relative.substr(0, slash);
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

constexpr std::string_view aside_folder_prefix = ".morvik-links-";
constexpr std::string_view aside_record_name = "paths";

// A link moves by a rename, which stays within one file system: links wait in the git folder,
// or in the work tree itself when the git folder is elsewhere (git init --separate-git-dir).
fs::path aside_parent(git_repository* repo, const fs::path& work) {
    const fs::path git_folder{git_repository_path(repo)};
    struct stat git_info {};
    struct stat work_info {};
    if (::stat(git_folder.c_str(), &git_info) == 0 && ::stat(work.c_str(), &work_info) == 0 &&
        git_info.st_dev != work_info.st_dev)
        return work;
    return git_folder;
}

std::string record_text(const std::vector<std::string>& links) {
    std::string text;
    for (const auto& link : links) {
        text += link;
        text += '\0';
    }
    return text;
}

// Puts the link at `from` back at its place when that place is still free (its parent a real folder).
bool put_link_back(const fs::path& work, const fs::path& from, const std::string& link) {
    const auto slash = link.rfind('/');
    const bool parent_is_folder =
        slash == std::string::npos || work_entry(work, link.substr(0, slash)) == WorkEntry::Folder;
    return parent_is_folder && work_entry(work, link) == WorkEntry::Missing &&
           ::rename(from.c_str(), (work / link).c_str()) == 0;
}

bool holds_link(git_tree* tree, const std::string& path) {
    git_tree_entry* raw = nullptr;
    if (!tree || git_tree_entry_bypath(&raw, tree, path.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    TreeEntry entry{raw};
    return git_tree_entry_filemode(entry.get()) == GIT_FILEMODE_LINK;
}

bool index_holds_link(git_index* index, const std::string& path) {
    const git_index_entry* entry = git_index_get_bypath(index, path.c_str(), 0);
    return entry != nullptr && entry->mode == GIT_FILEMODE_LINK;
}

// libgit2 sees a link that its checkout's baseline holds as a link for what it is and removes it
// itself before it writes a file or folder there. Set aside, the link's place would read as a
// deleted link, which libgit2 1.5.1 does not replace by the target's file and fails on as a folder.
std::vector<std::string> without_baseline_links(git_repository* repo, git_index* index,
                                                std::vector<std::string> links, CheckoutBaseline baseline) {
    if (baseline == CheckoutBaseline::Index) {
        std::erase_if(links, [&](const std::string& link) { return index_holds_link(index, link); });
        return links;
    }
    git_object* raw = nullptr;
    if (git_revparse_single(&raw, repo, "HEAD^{tree}") < 0) {
        git_error_clear();
        return links;
    }
    Object head{raw};
    auto* head_tree = reinterpret_cast<git_tree*>(head.get());
    std::erase_if(links, [&](const std::string& link) { return holds_link(head_tree, link); });
    return links;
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

bool is_beyond_link(const fs::path& work, const std::string& relative) {
    return !ParentFolders{work}.link_above(relative).empty();
}

std::string first_path_beyond_link(const fs::path& work, const std::vector<CheckoutPath>& paths) {
    ParentFolders parents{work};
    for (const auto& p : paths)
        if (!parents.link_above(p.path).empty()) return p.path;
    return {};
}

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
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    return links;
}

namespace {

struct FolderWalk {
    const fs::path& work;
    git_index* index;
    std::vector<std::string> links;
};

// Each folder of the target is looked at once, and nothing below one that is a link or missing:
// the files of a tree need no look of their own here.
int look_at_folder(const char* root, const git_tree_entry* entry, void* payload) {
    if (git_tree_entry_type(entry) != GIT_OBJECT_TREE) return 0;
    auto& walk = *static_cast<FolderWalk*>(payload);
    std::string folder = std::string{root} + git_tree_entry_name(entry);
    const WorkEntry found = work_entry(walk.work, folder);
    if (found == WorkEntry::Folder) return 0;
    if (found == WorkEntry::Link) {
        const git_index_entry* tracked = git_index_get_bypath(walk.index, folder.c_str(), 0);
        if (!tracked || tracked->mode != GIT_FILEMODE_LINK) walk.links.push_back(std::move(folder));
    }
    return 1;
}

}  // namespace

Result<std::vector<std::string>> links_blocking_checkout(git_repository* repo, const fs::path& work,
                                                         git_tree* target) {
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    FolderWalk walk{work, index->get(), {}};
    if (int rc = git_tree_walk(target, GIT_TREEWALK_PRE, look_at_folder, &walk); rc < 0)
        return fail(take_git_error(rc).text());
    std::sort(walk.links.begin(), walk.links.end());
    return walk.links;
}

Result<LinksAside> LinksAside::set_aside(git_repository* repo, const fs::path& work,
                                         const std::vector<std::string>& links) {
    if (links.empty()) return LinksAside{work, {}};
    auto could_not = [&](const std::string& link, const std::string& cause) {
        return fail(fmt::format("could not set aside {}: {}", link, cause));
    };
    std::string folder_template =
        (aside_parent(repo, work) / std::string{aside_folder_prefix}).string() + "XXXXXX";
    if (!::mkdtemp(folder_template.data())) return could_not(links.front(), std::strerror(errno));
    LinksAside aside{work, folder_template};
    // The paths go down before the first link moves: after a crash the next operation finds them.
    if (auto recorded = write_atomic(aside.folder_ / std::string{aside_record_name}, record_text(links));
        !recorded)
        return could_not(links.front(), recorded.error());
    for (const auto& link : links) {
        const fs::path to = aside.folder_ / std::to_string(aside.moved_.size());
        if (::rename((work / link).c_str(), to.c_str()) != 0) return could_not(link, std::strerror(errno));
        aside.moved_.push_back(link);
    }
    return aside;
}

LinksAside::LinksAside(LinksAside&& other) noexcept
    : work_(std::move(other.work_)), folder_(std::move(other.folder_)), moved_(std::move(other.moved_)) {
    other.folder_.clear();
    other.moved_.clear();
}

LinksAside::~LinksAside() {
    put_back();
}

void LinksAside::put_back() noexcept {
    if (folder_.empty()) return;
    for (std::size_t i = 0; i < moved_.size(); ++i) {
        const fs::path from = folder_ / std::to_string(i);
        if (!put_link_back(work_, from, moved_[i])) ::unlink(from.c_str());
    }
    ::unlink((folder_ / std::string{aside_record_name}).c_str());
    ::rmdir(folder_.c_str());
    folder_.clear();
}

namespace {

std::vector<std::string> read_record(const fs::path& folder) {
    std::ifstream in(folder / std::string{aside_record_name}, std::ios::binary);
    std::vector<std::string> links;
    for (std::string link; std::getline(in, link, '\0');) links.push_back(std::move(link));
    return links;
}

std::optional<std::string> link_target(const fs::path& link) {
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    if (error) return std::nullopt;
    return target.string();
}

struct LeftOver {
    std::vector<std::string> staying;  // "{link} is {where it waits}"
    std::vector<std::string> dropped;  // "{link} is kept in {kept reference}"
};

// The links of one folder put back. One whose place is taken stays, unless kept work holds it:
// then the copy goes and the note says where the link is kept, once, as the folder goes with it.
LeftOver put_back_folder(git_repository* repo, const fs::path& work, const fs::path& folder,
                         const LinkHolder& holder) {
    const std::vector<std::string> links = read_record(folder);
    LeftOver left;
    std::error_code error;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder, error)) entries.push_back(entry.path());
    for (const auto& entry : entries) {
        const std::string name = entry.filename().string();
        if (name == aside_record_name) continue;
        const bool numbered = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
        const std::size_t at = numbered && name.size() < 10 ? std::stoul(name) : links.size();
        if (at < links.size() && put_link_back(work, entry, links[at])) continue;
        if (at < links.size()) {
            auto target = link_target(entry);
            std::string kept = target ? holder(repo, links[at], *target) : std::string{};
            if (!kept.empty() && ::unlink(entry.c_str()) == 0) {
                left.dropped.push_back(fmt::format("{} is kept in {}", links[at], kept));
                continue;
            }
        }
        left.staying.push_back(at < links.size() ? fmt::format("{} is {}", links[at], entry.string())
                                                 : entry.string());
    }
    if (left.staying.empty()) {
        ::unlink((folder / std::string{aside_record_name}).c_str());
        ::rmdir(folder.c_str());
    }
    return left;
}

std::string left_over_text(LeftOver left) {
    std::vector<std::string> notes;
    if (!left.dropped.empty()) {
        std::sort(left.dropped.begin(), left.dropped.end());
        notes.push_back(
            fmt::format("links set aside by an operation that did not finish could not go back, "
                        "their places being taken: {}",
                        fmt::join(left.dropped, ", ")));
    }
    if (!left.staying.empty()) {
        std::sort(left.staying.begin(), left.staying.end());
        notes.push_back(
            fmt::format("links set aside by an operation that did not finish stay where they are, "
                        "their places being taken: {}",
                        fmt::join(left.staying, ", ")));
    }
    return fmt::format("{}", fmt::join(notes, "; "));
}

}  // namespace

std::string LinksAside::put_back_left_over(git_repository* repo, const fs::path& work,
                                           const LinkHolder& holder) {
    std::vector<std::string> notes;
    const fs::path git_folder{git_repository_path(repo)};
    for (const fs::path& parent : {git_folder, work}) {
        std::error_code error;
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(parent, error))
            if (entry.path().filename().string().starts_with(aside_folder_prefix) &&
                work_entry(parent, entry.path().filename().string()) == WorkEntry::Folder)
                folders.push_back(entry.path());
        for (const auto& folder : folders) {
            // In the work tree only a folder with its record is ours.
            if (parent != git_folder && !fs::exists(folder / std::string{aside_record_name}, error)) continue;
            if (std::string note = left_over_text(put_back_folder(repo, work, folder, holder)); !note.empty())
                notes.push_back(std::move(note));
        }
    }
    return fmt::format("{}", fmt::join(notes, "; "));
}

Result<LinksAside> set_links_aside_for_commit(git_repository* repo, const fs::path& work, git_commit* target,
                                              CheckoutBaseline baseline) {
    auto scan = scan_work_tree(repo);
    if (!scan) return fail(scan.error());
    return set_links_aside_for_commit(repo, work, target, *scan, baseline);
}

Result<LinksAside> set_links_aside_for_commit(git_repository* repo, const fs::path& work, git_commit* target,
                                              const WorkTreeScan& scan, CheckoutBaseline baseline) {
    // A link in the way stands at a path the stat pass lists (a link for a file, an untracked or
    // ignored one, or at a folder whose files read as deleted), or below a listed folder, or
    // where the index has a link: only paths there are looked at, and none in a clean folder.
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    ScanListing listed{scan};
    for (const auto& p : index_checkout_paths(index->get()))
        if (p.is_link) listed.add(p.path);
    if (listed.is_empty()) return LinksAside::set_aside(repo, work, {});
    git_tree* raw = nullptr;
    if (int rc = git_commit_tree(&raw, target); rc < 0) return fail(take_git_error(rc).text());
    Tree tree{raw};
    auto written = tree_checkout_paths(tree.get());
    if (!written) return fail(written.error());
    std::vector<CheckoutPath> removed = index_checkout_paths(index->get());
    auto not_listed = [&](const CheckoutPath& p) { return !listed.covers(p.path); };
    std::erase_if(*written, not_listed);
    std::erase_if(removed, not_listed);
    return LinksAside::set_aside(
        repo, work,
        without_baseline_links(repo, index->get(), links_in_the_way(work, *written, removed), baseline));
}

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
        for (int stage = 0; stage <= 3; ++stage)
            if (const git_index_entry* entry = git_index_get_bypath(index->get(), path.c_str(), stage)) {
                removed.push_back({path, entry->mode == GIT_FILEMODE_LINK});
                break;
            }
    }
    git_error_clear();
    return LinksAside::set_aside(
        repo, work,
        without_baseline_links(repo, index->get(), links_in_the_way(work, written, removed),
                               CheckoutBaseline::Index));
}

}  // namespace morvik::git
