// Diff deltas as changed files with their line counts.
#include "git/diffs/file_change.hpp"

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

// Turns the deltas of a libgit2 diff into FileChange values in two steps: status, paths and the
// submodule flag come from the delta itself, then the line counts from a patch made for the same
// index. A failed patch or count ends the run with its error, so a caller never gets a partial
// list. Path bytes that aren't UTF-8 are replaced, so such a text no longer names the file byte
// for byte.
std::string path_text(const char* path) {
    return path ? replace_invalid_utf8(path) : std::string();
}

FileChange change_of(const git_diff_delta& delta) {
    FileChange change;
    switch (delta.status) {
        // A copied file counts as added and its source path is dropped, as `old_path` is set for
        // renames alone.
        case GIT_DELTA_ADDED:
        case GIT_DELTA_COPIED:
        case GIT_DELTA_UNTRACKED:
            change.status = FileStatus::Added;
            change.path = path_text(delta.new_file.path);
            break;
        case GIT_DELTA_DELETED:
            change.status = FileStatus::Deleted;
            change.path = path_text(delta.old_file.path);
            break;
        case GIT_DELTA_RENAMED:
            change.status = FileStatus::Renamed;
            change.path = path_text(delta.new_file.path);
            change.old_path = path_text(delta.old_file.path);
            break;
        default:
            change.status = FileStatus::Modified;
            change.path = path_text(delta.new_file.path);
            break;
    }
    // One side is enough: an added or removed submodule has the gitlink mode on one side only, as
    // has a submodule replaced by a plain file.
    change.submodule =
        delta.new_file.mode == GIT_FILEMODE_COMMIT || delta.old_file.mode == GIT_FILEMODE_COMMIT;
    return change;
}

Status count_lines(git_diff* diff, std::size_t index, const WorkFolderDiff* work_folder, FileChange& change) {
    auto patch = delta_patch(diff, index, work_folder);
    if (!patch) return fail(patch.error());
    if (*patch == nullptr) return {};  // unchanged: no lines to count
    std::size_t context = 0, additions = 0, deletions = 0;
    if (int rc = git_patch_line_stats(&context, &additions, &deletions, patch->get()); rc < 0)
        return fail(take_git_error(rc).text());
    change.additions = additions;
    change.deletions = deletions;
    return {};
}

}  // namespace

Result<std::vector<FileChange>> diff_file_changes(git_diff* diff, const WorkFolderDiff* work_folder) {
    std::vector<FileChange> changes;
    std::size_t count = git_diff_num_deltas(diff);
    for (std::size_t i = 0; i < count; ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        // The index still advances past a skipped delta, so `i` is the place in the diff, not in
        // `changes`: with delta 1 of 0 to 2 conflicted, delta 2 becomes changes[1].
        if (delta->status == GIT_DELTA_CONFLICTED) continue;
        FileChange change = change_of(*delta);
        if (auto counted = count_lines(diff, i, work_folder, change); !counted)
            return std::unexpected(counted.error());
        changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace morvik::git
