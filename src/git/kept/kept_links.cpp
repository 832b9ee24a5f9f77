// Putting back the links of kept work, and checking first that they fit the work tree.
#include "git/kept/kept_links.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/write_atomic.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/kept/kept_list.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// Carries out the symbolic link changes of a diff on a work tree. A delta belongs here when either
// side is a link, so a file that becomes a link, or the reverse, is handled whole. check_links_fit
// only reads and should come first; clear_old_links then removes the old links, write_new_links
// writes the new sides, and put_old_links_back can undo the removal. Separately,
// put_back_links_left_aside uses kept_work_holding_link to find the kept reference that holds a
// given link.
bool is_link_delta(const git_diff_delta* delta) {
    return delta->old_file.mode == GIT_FILEMODE_LINK || delta->new_file.mode == GIT_FILEMODE_LINK;
}

// A side counts only when it has both a mode and an id to read a blob by. An added path has no old
// side, a deleted one no new side.
bool has_side(const git_diff_file& file) {
    return file.mode != GIT_FILEMODE_UNREADABLE && !git_oid_is_zero(&file.id);
}

// Copies by the blob's size, so zero bytes are kept and the text outlives the blob handle.
Result<std::string> blob_text(git_repository* repo, const git_oid& id) {
    git_blob* raw = nullptr;
    if (int rc = git_blob_lookup(&raw, repo, &id); rc < 0) return fail(take_git_error(rc).text());
    Blob blob{raw};
    return std::string{static_cast<const char*>(git_blob_rawcontent(blob.get())),
                       static_cast<std::size_t>(git_blob_rawsize(blob.get()))};
}

// Compares what stands in the work tree with the delta's old side, without following a link at the
// path. An added path has no old side and passes; a missing entry fails as changed.
Status old_side_fits(git_repository* repo, const fs::path& work, const git_diff_delta* delta) {
    if (!has_side(delta->old_file)) return {};
    const std::string path = delta->old_file.path;
    std::error_code error;
    const fs::file_status entry = fs::symlink_status(work / path, error);
    if (delta->old_file.mode != GIT_FILEMODE_LINK) {
        // The file's raw bytes are hashed as a blob and the ids compared, which needs no read of
        // the stored blob. The regular file test comes first because hashing would follow a link
        // to a file with equal content.
        git_oid held;
        if (!fs::is_regular_file(entry) ||
            git_odb_hashfile(&held, (work / path).c_str(), GIT_OBJECT_BLOB) < 0 ||
            !git_oid_equal(&held, &delta->old_file.id)) {
            git_error_clear();
            return fail(fmt::format("{} has changed", path));
        }
        return {};
    }
    auto target = blob_text(repo, delta->old_file.id);
    if (!target) return fail(target.error());
    // Compares the link's own text with the blob, not what it points to, so a dangling link can
    // still fit.
    if (!fs::is_symlink(entry) || fs::read_symlink(work / path, error).native() != *target)
        return fail(fmt::format("{} has changed", path));
    return {};
}

// What stands at the path goes, without following it: a file or link, or a folder the kept work emptied.
Status clear_place(const fs::path& place) {
    struct stat info {};
    if (::lstat(place.c_str(), &info) != 0) return {};
    // rmdir removes only an empty folder, so one that still holds anything makes this fail with
    // its content untouched.
    if (S_ISDIR(info.st_mode) ? ::rmdir(place.c_str()) : ::unlink(place.c_str()))
        return fail(std::strerror(errno));
    return {};
}

// Puts the delta's new side in place, as a link or as a file. The place is cleared first because
// symlink fails on an existing entry and a file cannot replace a folder.
Status write_new_side(git_repository* repo, const fs::path& work, const git_diff_delta* delta) {
    const fs::path place = work / delta->new_file.path;
    if (auto cleared = clear_place(place); !cleared) return cleared;
    auto content = blob_text(repo, delta->new_file.id);
    if (!content) return fail(content.error());
    std::error_code error;
    fs::create_directories(place.parent_path(), error);
    if (error) return fail(error.message());
    if (delta->new_file.mode == GIT_FILEMODE_LINK)
        return ::symlink(content->c_str(), place.c_str()) == 0 ? Status{} : fail(std::strerror(errno));
    if (auto written = write_atomic(place, *content, FileAccess::LikeTarget); !written) return written;
    // Adds the execute bits and keeps the others. The error is still clear for a plain file, so
    // the return below reports only a failed permission change.
    if (delta->new_file.mode == GIT_FILEMODE_BLOB_EXECUTABLE)
        fs::permissions(place, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, error);
    return error ? fail(error.message()) : Status{};
}

}  // namespace

// Tells whether the diff removes whatever it knows at the path or below it. With path "a",
// deleting "a/x" and "a/y" gives true, but a change that keeps "a/y" gives false at once. The
// added slash keeps "ab" from matching, and a diff that names nothing there gives false.
bool is_cleared_by_diff(git_diff* diff, const std::string& path) {
    const std::string below = path + "/";
    bool cleared = false;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* other = git_diff_get_delta(diff, i);
        const std::string old_path = other->old_file.path ? other->old_file.path : "";
        if (old_path != path && !old_path.starts_with(below)) continue;
        if (!has_side(other->old_file)) continue;
        if (has_side(other->new_file) && other->status != GIT_DELTA_DELETED) return false;
        cleared = true;
    }
    return cleared;
}

// Has the form of git_apply's delta callback, where 1 leaves the delta out and goes on, and 0
// applies it.
int skip_link_delta(const git_diff_delta* delta, void*) {
    return is_link_delta(delta) ? 1 : 0;
}

Status check_links_fit(git_repository* repo, const fs::path& work, git_diff* diff) {
    std::vector<std::string> removed_links;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        // The slash makes the match cover only paths below the link: a removed link "a" exempts
        // "a/b", while "a" itself and "ab" are still checked.
        if (delta->old_file.mode == GIT_FILEMODE_LINK && has_side(delta->old_file))
            removed_links.push_back(std::string{delta->old_file.path} + "/");
    }
    auto below_removed_link = [&](const std::string& path) {
        return std::any_of(removed_links.begin(), removed_links.end(),
                           [&](const std::string& link) { return path.starts_with(link); });
    };
    std::vector<CheckoutPath> paths;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        for (const char* path : {delta->old_file.path, delta->new_file.path})
            if (!below_removed_link(path)) paths.push_back({path, false});
    }
    // As git apply refuses it: a path past a link would be read and written outside. A link the
    // kept work itself replaces by a folder goes before anything is written below it.
    if (std::string beyond = first_path_beyond_link(work, paths); !beyond.empty())
        return fail(fmt::format("{} is beyond a symbolic link", beyond));
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        if (!is_link_delta(delta)) continue;
        if (auto fits = old_side_fits(repo, work, delta); !fits) return fits;
        // A path without an old side must be free, unless the diff itself empties it.
        // symlink_status does not follow links, so a dangling link counts as in the way too.
        if (!has_side(delta->old_file) && fs::exists(fs::symlink_status(work / delta->new_file.path)) &&
            !is_cleared_by_diff(diff, delta->new_file.path))
            return fail(fmt::format("{} is in the way", delta->new_file.path));
    }
    return {};
}

// Removes the links themselves, never their targets. A link that is already gone is an error here,
// unlike in clear_place. A failure leaves the earlier links removed, which put_old_links_back can
// recreate.
Status clear_old_links(const fs::path& work, git_diff* diff) {
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        if (delta->old_file.mode != GIT_FILEMODE_LINK || !has_side(delta->old_file)) continue;
        if (::unlink((work / delta->old_file.path).c_str()) != 0)
            return fail(fmt::format("could not restore {}: {}", delta->old_file.path, std::strerror(errno)));
    }
    return {};
}

// Works as far as it can and reports nothing. symlink never overwrites, so a link that was not
// removed, or a path taken since, stays as it is.
void put_old_links_back(git_repository* repo, const fs::path& work, git_diff* diff) {
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        if (delta->old_file.mode != GIT_FILEMODE_LINK || !has_side(delta->old_file)) continue;
        auto target = blob_text(repo, delta->old_file.id);
        if (target) ::symlink(target->c_str(), (work / delta->old_file.path).c_str());
    }
}

// Includes regular files that replace a link, since those deltas are link deltas as well. A link
// that is only deleted has no new side and is passed over.
Status write_new_links(git_repository* repo, const fs::path& work, git_diff* diff) {
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        if (!is_link_delta(delta) || !has_side(delta->new_file)) continue;
        if (auto written = write_new_side(repo, work, delta); !written)
            return fail(fmt::format("could not restore {}: {}", delta->new_file.path, written.error()));
    }
    return {};
}

// Returns the name of the first kept reference whose tree has a link at the path with exactly this
// target. An empty answer means that none matched or that the references could not be listed.
std::string kept_work_holding_link(git_repository* repo, const std::string& path, const std::string& target) {
    git_reference_iterator* raw_iterator = nullptr;
    const std::string glob = std::string{kept_work_prefix} + "*";
    if (git_reference_iterator_glob_new(&raw_iterator, repo, glob.c_str()) < 0) {
        git_error_clear();
        return {};
    }
    ReferenceIterator iterator{raw_iterator};
    std::string holding;
    for (git_reference* raw = nullptr; holding.empty() && git_reference_next(&raw, iterator.get()) == 0;) {
        Reference ref{raw};
        git_object* raw_tree = nullptr;
        // A reference that does not lead to a tree, or whose tree lacks the path, is skipped and
        // does not end the search.
        if (git_reference_peel(&raw_tree, ref.get(), GIT_OBJECT_TREE) < 0) continue;
        Object tree{raw_tree};
        git_tree_entry* raw_entry = nullptr;
        if (git_tree_entry_bypath(&raw_entry, reinterpret_cast<git_tree*>(tree.get()), path.c_str()) < 0)
            continue;
        TreeEntry entry{raw_entry};
        // A regular file whose content equals the target text is no match; the entry must be a
        // link.
        if (git_tree_entry_filemode(entry.get()) != GIT_FILEMODE_LINK) continue;
        git_blob* raw_blob = nullptr;
        if (git_blob_lookup(&raw_blob, repo, git_tree_entry_id(entry.get())) < 0) continue;
        Blob blob{raw_blob};
        const std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                     static_cast<std::size_t>(git_blob_rawsize(blob.get())));
        if (bytes == target) holding = git_reference_name(ref.get());
    }
    // Skipped references and the end of the iteration can leave a libgit2 error set, which a later
    // caller could take for its own.
    git_error_clear();
    return holding;
}

std::string put_back_links_left_aside(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return {};
    const char* work = git_repository_workdir(repo->get());
    // A bare repository has no work tree, so there is no place to put links back.
    if (!work) return {};
    return LinksAside::put_back_left_over(repo->get(), work, kept_work_holding_link);
}

}  // namespace morvik::git
