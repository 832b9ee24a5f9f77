// Finding one file in a diff and answering its rows.
#include "git/diffs/file_diff.hpp"

#include <filesystem>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/diffs/first_parent_diff.hpp"
#include "git/diffs/submodule_diff_rows.hpp"

namespace morvik::git {
namespace {

// Searches a diff for one path and answers from the first delta that matches, leaving later ones
// unread. A gitlink goes to the submodule rows, anything else through delta_patch to diff_rows.
// commit_file_diff opens the commit's diff and runs the same search on it.
bool names(const char* delta_path, const std::filesystem::path& wanted) {
    // Comparing paths instead of texts makes repeated separators equal: "a//b" matches "a/b".
    return delta_path != nullptr && std::filesystem::path(delta_path) == wanted;
}

bool is_gitlink(const git_diff_delta& delta) {
    return delta.new_file.mode == GIT_FILEMODE_COMMIT || delta.old_file.mode == GIT_FILEMODE_COMMIT;
}

}  // namespace

Result<std::vector<DiffLine>> file_rows_in_diff(git_repository* repo, git_diff* diff,
                                                const std::string& file_path,
                                                const WorkFolderDiff* work_folder) {
    const std::filesystem::path wanted(file_path);
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        // Either side counts, so a renamed file is found under its old name too.
        if (!names(delta->new_file.path, wanted) && !names(delta->old_file.path, wanted)) continue;
        if (is_gitlink(*delta))
            return submodule_diff_rows(repo, file_path, delta->old_file.id, delta->new_file.id);
        auto patch = delta_patch(diff, i, work_folder);
        if (!patch) return std::unexpected(patch.error());
        // No patch without an error means nothing changed; diff_rows reads its patch at once and
        // must not get null.
        if (*patch == nullptr) return std::vector<DiffLine>{};
        return diff_rows(patch->get());
    }
    return std::vector<DiffLine>{};
}

Result<std::vector<DiffLine>> commit_file_diff(const std::string& path, const std::string& id,
                                               const std::string& file_path) {
    auto opened = open_commit_diff(path, id);
    if (!opened) return std::unexpected(opened.error());
    // `opened` keeps the repository and diff alive until the rows, which own their text, are
    // built.
    return file_rows_in_diff(opened->repo.get(), opened->diff.get(), file_path);
}

}  // namespace morvik::git
