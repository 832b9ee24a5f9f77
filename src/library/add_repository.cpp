// Adding a repository folder to a profile: it must open and read as a repository, and a linked
// worktree stands for its main repository.
#include <git2.h>

#include <algorithm>
#include <filesystem>

#include "core/uuid.hpp"
#include "git/opening/open_repo.hpp"
#include "git/opening/worktree_paths.hpp"
#include "git/snapshot/snapshot.hpp"
#include "library/clean_text.hpp"
#include "library/library_repositories.hpp"

namespace morvik::library {

namespace {

// The folder the repository at `folder` is added under, when it is another: the main working
// folder for a linked worktree (as libgit2 tells one), the working folder around a ".git" folder.
// Any other folder stands for itself, a work folder whose git folder lies elsewhere
// (`git init --separate-git-dir`) and a bare repository included; none when it cannot be found.
std::optional<std::string> main_work_folder(const std::string& folder) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return std::nullopt;
    if (git_repository_is_worktree(repo->get()) == 1) {
        auto main = git::repository_work_folder(repo->get());
        if (!main) return std::nullopt;
        return *main;
    }
    const char* work = git_repository_workdir(repo->get());
    if (!work || std::filesystem::path(without_trailing_separators(folder)).filename() != ".git")
        return std::nullopt;
    return without_trailing_separators(work);
}

// The last component of the path, trailing separators ignored; the whole text when it has none.
std::string entry_name(const std::string& path) {
    std::string name = std::filesystem::path(without_trailing_separators(path)).filename().string();
    return name.empty() ? path : name;
}

bool profile_has(const Library& library, const std::string& profile_id, auto&& matches) {
    return std::any_of(library.repos.begin(), library.repos.end(),
                       [&](const RepoEntry& r) { return r.profile_id == profile_id && matches(r.path); });
}

}  // namespace

Status add_repository(Library& library, const std::string& profile_id,
                      const std::optional<std::string>& project_id, const std::string& path) {
    if (!find_profile(library, profile_id)) return fail("no such profile");
    if (project_id && !find_project_of_profile(library, *project_id, profile_id))
        return fail("no such project");
    // The folder must read as a repository; the snapshot itself is not kept.
    if (auto snapshot = git::snapshot_repository(path, nullptr); !snapshot) return fail(snapshot.error());

    std::string to_add = path;
    if (auto main = main_work_folder(path); main && !git::same_path(*main, path)) {
        auto is_main = [&](const std::string& p) { return git::same_path(p, *main); };
        if (profile_has(library, profile_id, is_main))
            return fail(
                "this folder is a worktree of a repository already in this profile: it shows under it");
        to_add = without_trailing_separators(*main);
    }
    if (profile_has(library, profile_id, [&](const std::string& p) { return p == to_add; }))
        return fail("this repository is already in this profile");

    RepoEntry entry;
    entry.id = new_uuid_v4();
    entry.profile_id = profile_id;
    entry.project_id = project_id;
    entry.name = entry_name(to_add);
    entry.path = std::move(to_add);
    library.repos.push_back(std::move(entry));
    return {};
}

}  // namespace morvik::library
