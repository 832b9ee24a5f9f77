// Setting checked-out submodules aside while a checkout writes, so that their work stays.
#include "git/file_safety/submodules_in_the_way.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/repository_index.hpp"
#include "git/file_safety/checkout_tree_safely.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// What the target holds at a submodule's place.
enum class Place { Free, Folder, Submodule, Taken };

Place place_in(git_tree* target, const std::string& path) {
    // A file or link at a folder above the place takes it too.
    for (std::size_t end = path.find('/');; end = path.find('/', end + 1)) {
        const std::string at = path.substr(0, end);
        git_tree_entry* raw = nullptr;
        if (git_tree_entry_bypath(&raw, target, at.c_str()) < 0) {
            git_error_clear();
            return Place::Free;
        }
        TreeEntry entry{raw};
        const git_filemode_t mode = git_tree_entry_filemode(entry.get());
        if (end == std::string::npos) {
            if (mode == GIT_FILEMODE_TREE) return Place::Folder;
            return mode == GIT_FILEMODE_COMMIT ? Place::Submodule : Place::Taken;
        }
        if (mode != GIT_FILEMODE_TREE) return Place::Taken;
    }
}

bool is_checked_out(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder, error)) &&
           fs::exists(fs::symlink_status(folder / ".git", error));
}

// Work its commits do not hold: its repository inside its folder, changed or untracked files
// (not ignored ones), a submodule of its own with such work. One that cannot be read has work.
bool has_work_of_its_own(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(folder / ".git", error))) return true;
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, folder.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) < 0) {
        git_error_clear();
        return true;
    }
    Repository sub{raw};
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED;
    git_status_list* raw_list = nullptr;
    if (git_status_list_new(&raw_list, sub.get(), &options) < 0) {
        git_error_clear();
        return true;
    }
    StatusList list{raw_list};
    return git_status_list_entrycount(list.get()) > 0;
}

struct Meetings {
    const fs::path& work;
    std::string folder;
    std::vector<std::string> paths;
};

// The target's paths inside the folder where something of the submodule's stands already; a
// folder meeting a folder is no meeting, its entries are looked at.
int look_for_meeting(const char* root, const git_tree_entry* entry, void* payload) {
    auto& meetings = *static_cast<Meetings*>(payload);
    const std::string path = meetings.folder + "/" + root + git_tree_entry_name(entry);
    const bool is_folder = git_tree_entry_type(entry) == GIT_OBJECT_TREE;
    std::error_code error;
    const fs::file_status found = fs::symlink_status(meetings.work / path, error);
    if (!fs::exists(found)) return is_folder ? 1 : 0;
    if (is_folder && fs::is_directory(found)) return 0;
    meetings.paths.push_back(path);
    return is_folder ? 1 : 0;
}

Result<std::vector<std::string>> meetings_in(git_tree* target, const fs::path& work,
                                             const std::string& folder) {
    git_tree_entry* raw = nullptr;
    if (int rc = git_tree_entry_bypath(&raw, target, folder.c_str()); rc < 0)
        return fail(take_git_error(rc).text());
    TreeEntry entry{raw};
    git_object* raw_tree = nullptr;
    if (int rc = git_tree_entry_to_object(&raw_tree, git_tree_owner(target), entry.get()); rc < 0)
        return fail(take_git_error(rc).text());
    Object tree{raw_tree};
    Meetings meetings{work, folder, {}};
    if (int rc = git_tree_walk(reinterpret_cast<git_tree*>(tree.get()), GIT_TREEWALK_PRE, look_for_meeting,
                               &meetings);
        rc < 0)
        return fail(take_git_error(rc).text());
    return meetings.paths;
}

std::string would_delete_text(const std::string& path, const std::string& operation) {
    return fmt::format(
        "{} is a submodule with work of its own, which {} would delete: commit or stash it there first. "
        "Nothing "
        "was changed.",
        path, operation);
}

// Whether the submodule at the path goes aside, or the refusal.
Result<bool> goes_aside(git_tree* target, const fs::path& work, const std::string& path,
                        const std::string& operation, CheckoutWrites writes) {
    const Place place = place_in(target, path);
    if (place == Place::Submodule) return false;
    if (place == Place::Taken) {
        // git deletes the folder here; only one without work of its own may go.
        if (!has_work_of_its_own(work / path)) return false;
        if (writes == CheckoutWrites::Safely) return fail(overwritten_text(operation, {path}));
        return fail(would_delete_text(path, operation));
    }
    if (place == Place::Folder) {
        auto meetings = meetings_in(target, work, path);
        if (!meetings) return fail(meetings.error());
        if (!meetings->empty() && writes == CheckoutWrites::Safely)
            return fail(overwritten_text(operation, *meetings));
        if (!meetings->empty() && has_work_of_its_own(work / path))
            return fail(would_delete_text(path, operation));
    }
    return true;
}

// Beside the place, so the submodule's ".git" file still finds its repository by the same way up.
Result<fs::path> move_beside(const fs::path& work, const std::string& path) {
    const fs::path place = work / path;
    std::string folder =
        (place.parent_path() / ("." + place.filename().string() + ".morvik-aside-XXXXXX")).string();
    auto could_not = [&] {
        return fail(fmt::format("could not set aside {}: {}", path, std::strerror(errno)));
    };
    if (!::mkdtemp(folder.data())) return could_not();
    if (::rename(place.c_str(), folder.c_str()) != 0) {
        const int cause = errno;
        ::rmdir(folder.c_str());
        errno = cause;
        return could_not();
    }
    return fs::path{folder};
}

// Each entry of `from` moved into the folder `to`; one whose place the checkout filled is the
// target's now, and the copy goes (only a clean submodule's files meet the target's).
void move_into(const fs::path& from, const fs::path& to) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(from, error)) entries.push_back(entry.path());
    for (const auto& entry : entries) {
        const fs::path place = to / entry.filename();
        const fs::file_status there = fs::symlink_status(place, error);
        if (!fs::exists(there)) {
            ::rename(entry.c_str(), place.c_str());
        } else if (fs::is_directory(there) && fs::is_directory(fs::symlink_status(entry, error))) {
            move_into(entry, place);
        } else {
            fs::remove_all(entry, error);
        }
    }
    ::rmdir(from.c_str());
}

// The index's checked-out submodules that go aside, or the first refusal.
Result<std::vector<std::string>> submodules_going_aside(git_repository* repo, const fs::path& work,
                                                        git_tree* target, const std::string& operation,
                                                        CheckoutWrites writes,
                                                        const std::vector<std::string>* only) {
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    std::vector<std::string> going;
    for (std::size_t i = 0; i < git_index_entrycount(index->get()); ++i) {
        const git_index_entry* entry = git_index_get_byindex(index->get(), i);
        if (entry->mode != GIT_FILEMODE_COMMIT || git_index_entry_stage(entry) != 0) continue;
        const std::string path = entry->path;
        if (only && std::find(only->begin(), only->end(), path) == only->end()) continue;
        if (!is_checked_out(work / path)) continue;
        auto goes = goes_aside(target, work, path, operation, writes);
        if (!goes) return fail(goes.error());
        if (*goes) going.push_back(path);
    }
    return going;
}

}  // namespace

Status SubmodulesAside::check(git_repository* repo, const fs::path& work, git_tree* target,
                              const std::string& operation, CheckoutWrites writes) {
    auto going = submodules_going_aside(repo, work, target, operation, writes, nullptr);
    if (!going) return fail(going.error());
    return {};
}

Result<SubmodulesAside> SubmodulesAside::set_aside(git_repository* repo, const fs::path& work,
                                                   git_tree* target, const std::string& operation,
                                                   CheckoutWrites writes,
                                                   const std::vector<std::string>* only) {
    SubmodulesAside aside{work};
    auto going = submodules_going_aside(repo, work, target, operation, writes, only);
    if (!going) return fail(going.error());
    for (const auto& path : *going) {
        auto folder = move_beside(work, path);
        if (!folder) return fail(folder.error());  // the ones moved before go back with `aside`
        aside.moved_.push_back({path, std::move(*folder)});
        // libgit2 1.5.1 reads a null blob for a submodule turned folder whose place is empty; an
        // empty folder there it fills.
        if (place_in(target, path) == Place::Folder) ::mkdir((work / path).c_str(), 0777);
    }
    return aside;
}

SubmodulesAside::SubmodulesAside(SubmodulesAside&& other) noexcept
    : work_(std::move(other.work_)), moved_(std::move(other.moved_)) {
    other.moved_.clear();
}

SubmodulesAside::~SubmodulesAside() {
    put_back();
}

// Into a free place, or into the folder the checkout made there; where a file or link stands the
// submodule waits beside it, found by its name.
void SubmodulesAside::put_back() noexcept {
    for (const auto& moved : moved_) {
        const fs::path place = work_ / moved.path;
        std::error_code error;
        const fs::file_status there = fs::symlink_status(place, error);
        if (!fs::exists(there)) {
            fs::create_directories(place.parent_path(), error);
            ::rename(moved.folder.c_str(), place.c_str());
        } else if (fs::is_directory(there)) {
            move_into(moved.folder, place);
        }
    }
    moved_.clear();
}

}  // namespace morvik::git
