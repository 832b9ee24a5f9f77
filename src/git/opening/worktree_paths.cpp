// Worktree paths.
#include "git/opening/worktree_paths.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// Stops at one character, so the root "/" stays itself instead of becoming empty; "/a//" gives
// "/a".
std::string without_trailing_slashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string normalized_path_key(const std::filesystem::path& path) {
    return without_trailing_slashes(path.string());
}

// Compares text only: a folder and a symbolic link to it count as different unless the caller
// resolves both first.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return normalized_path_key(a) == normalized_path_key(b);
}

std::string resolved_folder_key(const std::filesystem::path& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    return normalized_path_key(error || resolved.empty() ? path : resolved);
}

std::string worktree_display_path(const std::filesystem::path& path) {
    return without_trailing_slashes(replace_invalid_utf8(path.string()));
}

std::string worktree_relative_text(const std::filesystem::path& path, const std::filesystem::path& repo) {
    auto relative = path.lexically_proximate(repo);
    // For the folder "/r", "/r/.worktrees/x" gives ".worktrees/x"; "/s" would give "../s" and "/r"
    // itself ".", so both are shown whole. Nothing is looked up on disk.
    bool inside = !relative.empty() && relative != "." && *relative.begin() != "..";
    return replace_invalid_utf8(inside ? relative.string() : path.string());
}

// Opening the common git folder yields the main repository even from a linked worktree, whose own
// handle would name the linked folder. No generated configuration is attached, as only the path is
// wanted.
Result<std::string> repository_work_folder(git_repository* repo) {
    auto main = open_git_folder(git_repository_commondir(repo));
    if (!main) return fail(main.error().message);
    const char* folder = git_repository_workdir(main->get());
    if (git_repository_is_bare(main->get()) || !folder)
        return fail("a bare repository has no working folder");
    // libgit2 ends a work folder's path with "/".
    return without_trailing_slashes(folder);
}

Result<Repository> open_folder(const std::string& folder) {
    auto opened = open_git_folder(folder);
    if (!opened) return fail(opened.error().message);
    return keep_config_writes_local(std::move(*opened));
}

Result<MainRepository> open_main_repository(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto folder = repository_work_folder(repo->get());
    if (!folder) return fail(folder.error());
    // The repository at `path` may be a linked worktree, so it serves only to find the main folder
    // and is closed on return.
    auto main = open_folder(*folder);
    if (!main) return fail(main.error());
    return MainRepository{std::move(*folder), std::move(*main)};
}

// The branch "feature/login" gives ".worktrees/feature-login", one folder rather than two nested
// ones. Nothing is created here.
std::filesystem::path worktree_folder_for(const std::filesystem::path& main_folder,
                                          const std::string& branch) {
    std::string name = branch;
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    return main_folder / ".worktrees" / name;
}

}  // namespace morvik::git
