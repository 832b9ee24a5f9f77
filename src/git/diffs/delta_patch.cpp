// Patches of diff deltas, an empty work file's made without libgit2 reading it.
#include "git/diffs/delta_patch.hpp"

#include <fmt/format.h>

#include <string>

#include "git/base/config_flag.hpp"
#include "git/base/git_error.hpp"

namespace morvik::git {
namespace {

bool is_regular_file(std::uint32_t mode) {
    return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE;
}

// The deltas whose new side libgit2 loads for a patch (a type change and a deletion load none).
bool loads_empty_new_file(const git_diff_delta& delta) {
    switch (delta.status) {
        case GIT_DELTA_ADDED:
        case GIT_DELTA_MODIFIED:
        case GIT_DELTA_RENAMED:
        case GIT_DELTA_COPIED:
        case GIT_DELTA_UNTRACKED:
            return is_regular_file(delta.new_file.mode) && delta.new_file.size == 0;
        default:
            return false;
    }
}

bool has_old_content(const git_diff_delta& delta) {
    return (delta.status == GIT_DELTA_MODIFIED || delta.status == GIT_DELTA_RENAMED ||
            delta.status == GIT_DELTA_COPIED) &&
           !git_oid_is_zero(&delta.old_file.id);
}

// Whether the path's diff driver makes its diff binary, as libgit2 looks the driver up for a
// side it reads: the "diff" attribute unset ("-diff", "binary"), or set to a driver name whose
// diff.<name>.binary is true.
bool diffs_as_binary(git_repository* repo, const char* path) {
    const char* value = nullptr;
    if (git_attr_get(&value, repo, 0, path, "diff") < 0) {
        git_error_clear();
        return false;
    }
    switch (git_attr_value(value)) {
        case GIT_ATTR_VALUE_FALSE:
            return true;
        case GIT_ATTR_VALUE_STRING:
            break;
        default:
            return false;
    }
    return config_flag(repo, fmt::format("diff.{}.binary", value), false);
}

// The other side against the empty text: its blob, whose path gives both sides' diff drivers,
// or nothing, for which the new path's driver is asked here.
Result<Patch> patch_against_empty(const git_diff_delta& delta, const WorkFolderDiff& work_folder) {
    git_diff_options options = work_folder.options;
    git_patch* raw = nullptr;
    if (has_old_content(delta)) {
        git_blob* blob_raw = nullptr;
        if (int rc = git_blob_lookup(&blob_raw, work_folder.repo, &delta.old_file.id); rc < 0)
            return fail(take_git_error(rc).text());
        Blob old{blob_raw};
        if (int rc = git_patch_from_blob_and_buffer(&raw, old.get(), delta.old_file.path, "", 0,
                                                    delta.new_file.path, &options);
            rc < 0)
            return fail(take_git_error(rc).text());
        return Patch{raw};
    }
    if (diffs_as_binary(work_folder.repo, delta.new_file.path)) options.flags |= GIT_DIFF_FORCE_BINARY;
    if (int rc = git_patch_from_buffers(&raw, nullptr, 0, delta.old_file.path, "", 0, delta.new_file.path,
                                        &options);
        rc < 0)
        return fail(take_git_error(rc).text());
    return Patch{raw};
}

}  // namespace

Result<Patch> delta_patch(git_diff* diff, std::size_t index, const WorkFolderDiff* work_folder) {
    const git_diff_delta* delta = git_diff_get_delta(diff, index);
    if (work_folder && delta && loads_empty_new_file(*delta))
        return patch_against_empty(*delta, *work_folder);
    git_patch* raw = nullptr;
    if (int rc = git_patch_from_diff(&raw, diff, index); rc < 0) return fail(take_git_error(rc).text());
    return Patch{raw};
}

}  // namespace morvik::git
