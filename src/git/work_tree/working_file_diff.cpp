// A file's rows in the working diff.
#include "git/work_tree/working_file_diff.hpp"

#include <filesystem>

#include "git/diffs/file_diff.hpp"
#include "git/diffs/submodule_diff_rows.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/work_folder_gitlinks.hpp"

namespace morvik::git {
namespace {

// The path with one "/" between its components, as the diff names it; the rows are then found by
// the same component-wise comparison as in any diff.
std::string diff_path_of(const std::string& file_path) {
    std::string joined;
    for (const auto& part : std::filesystem::path(file_path)) {
        if (part.empty() || part == "/") continue;
        joined += (joined.empty() ? "" : "/") + part.string();
    }
    return joined;
}

}  // namespace

Result<std::vector<DiffLine>> working_file_diff(const std::string& path, const std::string& file_path,
                                                WorkingSide side) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    if (git_repository_workdir(repo->get()) == nullptr) return fail("a bare repository has no working tree");
    // One path of the unstaged diff is a stat of one file; the staged diff reads no work files.
    auto only = side == WorkingSide::Unstaged ? std::optional(diff_path_of(file_path)) : std::nullopt;
    auto diff = working_diff(repo->get(), side, only);
    if (!diff) return std::unexpected(diff.error());
    if (side == WorkingSide::Staged) return file_rows_in_diff(repo->get(), diff->get(), file_path);
    for (const auto& gitlink : changed_gitlinks(repo->get(), nullptr, {*only}))
        if (gitlink.path == *only)
            return submodule_diff_rows(repo->get(), file_path, gitlink.recorded,
                                       gitlink.checked_out.value_or(git_oid{}));
    const WorkFolderDiff work_folder = unstaged_work_folder(repo->get());
    return file_rows_in_diff(repo->get(), diff->get(), file_path, &work_folder);
}

}  // namespace morvik::git
