// Adding a worktree, in order: branch, folder, name, libgit2's add, the ignore line, the copies.
#include "worktrees/add_worktree.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/read_bounded_file.hpp"
#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"
#include "equiv/append_line_command.hpp"
#include "equiv/git_command_line.hpp"
#include "equiv/shell_quote.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/changes/branches.hpp"
#include "git/changes/ignore_pattern.hpp"
#include "git/changes/worktree_changes.hpp"
#include "git/opening/worktree_paths.hpp"
#include "git/work_tree/worktree_branches.hpp"
#include "lfs/lfs_checkout.hpp"

namespace morvik::worktrees {
namespace fs = std::filesystem;
namespace {

// Creates a linked worktree and returns, with its folder, the shell commands that would do the
// same. The request is checked and the branch made or looked up before the folder and a free
// worktree name are chosen; only then does libgit2 add the worktree, after which the ignore line
// and the copies follow. The first failing step ends the run, and nothing is rolled back. This
// pattern is shared by the .gitignore edit and the command shown for it: its leading slash ties it
// to the main folder, its trailing one to directories.
constexpr const char* kIgnoreLine = "/.worktrees/";

// Folder entries come with a final "/"; without it "build/" and "build" give the same path. An
// entry of slashes alone becomes empty, which copy_ignored_entry refuses.
std::string without_trailing_slashes(std::string entry) {
    while (!entry.empty() && entry.back() == '/') entry.pop_back();
    return entry;
}

Result<std::vector<std::string>> worktree_names(git_repository* repo) {
    git::StrArray names;
    if (int rc = git_worktree_list(&names.raw, repo); rc < 0) return fail(git::take_git_error(rc).message);
    // Builds std::string copies, so the list outlives the libgit2 array that names releases on
    // return.
    return std::vector<std::string>(names.raw.strings, names.raw.strings + names.raw.count);
}

// The folder's last component, with "-2", "-3", … when a linked worktree has it already.
Result<std::string> free_worktree_name(git_repository* repo, const fs::path& folder) {
    // A folder name may hold bytes that are not UTF-8, so they are replaced before the name is
    // compared and used.
    std::string base = replace_invalid_utf8(folder.filename().string());
    if (base.empty()) base = "worktree";
    auto taken = worktree_names(repo);
    if (!taken) return fail(taken.error());
    auto is_taken = [&](const std::string& name) {
        return std::find(taken->begin(), taken->end(), name) != taken->end();
    };
    std::string name = base;
    // With "fix" and "fix-2" taken, n runs from 2 to 3 and the result is "fix-3". The number is
    // always put after base, so suffixes never pile up.
    for (int n = 2; is_taken(name); ++n) name = fmt::format("{}-{}", base, n);
    return name;
}

// Sets is_default only when it falls back to the default, so the caller must pass it in as false.
// A folder the request names counts as chosen even if it equals the default one, and then no
// ignore line is added.
Result<fs::path> chosen_folder(const AddWorktree& request, const std::string& main_folder, bool& is_default) {
    if (request.folder) {
        std::string trimmed = trim(*request.folder);
        if (!trimmed.empty()) return fs::path(trimmed);
    }
    is_default = true;
    return git::worktree_folder_for(main_folder, request.branch);
}

Status prepare_folder(const fs::path& folder) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as
    // existing.
    if (fs::exists(fs::symlink_status(folder, ec)))
        return fail(
            fmt::format("{} already exists: choose another folder", git::worktree_display_path(folder)));
    // Only the parent is made here; the folder itself is left to the add. A bare name such as
    // "fix" has an empty parent and needs nothing made.
    const fs::path parent = folder.parent_path();
    if (parent.empty()) return {};
    fs::create_directories(parent, ec);
    if (ec)
        return fail(fmt::format("could not create {}: {}", git::worktree_display_path(parent), ec.message()));
    return {};
}

// Paths are written relative to path, the folder the caller works in, so the lines are meant to be
// run from there.
std::vector<std::string> command_lines(const AddWorktree& request, const std::string& path,
                                       const std::string& main_folder, const fs::path& folder,
                                       const IgnoreLineAdded& ignore_added) {
    const std::string relative = git::worktree_relative_text(folder, path);
    std::vector<std::string> lines;
    if (ignore_added.added)
        lines.push_back(equiv::append_line_command(
            kIgnoreLine, git::worktree_relative_text(fs::path(main_folder) / ".gitignore", path),
            ignore_added.after_unended_line));
    // One "git worktree add -b" stands for two steps of add_worktree_at, making the branch and
    // adding the worktree.
    if (request.create_at)
        lines.push_back(
            equiv::git_command_line({"worktree", "add", "-b", request.branch, relative, *request.create_at}));
    else
        lines.push_back(equiv::git_command_line({"worktree", "add", relative, request.branch}));
    for (const auto& entry : request.copy) {
        const std::string plain = without_trailing_slashes(entry);
        lines.push_back(
            fmt::format("cp -R {} {}",
                        equiv::shell_quote(git::worktree_relative_text(fs::path(main_folder) / plain, path)),
                        equiv::shell_quote(fmt::format("{}/{}", relative, plain))));
    }
    return lines;
}

}  // namespace

Result<IgnoreLineAdded> ensure_worktrees_ignored(git_repository* main, const fs::path& main_folder) {
    int ignored = 0;
    // Asks libgit2 instead of searching the file, so a broader pattern already covering the folder
    // counts too. If the question fails, the folder is taken as not ignored and the line is added.
    if (git_status_should_ignore(&ignored, main, ".worktrees") < 0) {
        git_error_clear();
        ignored = 0;
    }
    if (ignored) return IgnoreLineAdded{};
    const fs::path file = main_folder / ".gitignore";
    // A file that cannot be read is not replaced: its lines would be lost.
    auto stored = read_bounded_file(file, git::largest_pattern_file);
    if (!stored) return fail(fmt::format("could not read .gitignore: {}", stored.error()));
    std::string text = stored->value_or("");
    // Taken before the text is changed, since the shown command depends on it. "build" without a
    // line feed becomes "build", then "/.worktrees/" on its own line, and the flag is true.
    const bool after_unended_line = equiv::lacks_final_line_feed(text);
    if (after_unended_line) text += '\n';
    text += fmt::format("{}\n", kIgnoreLine);
    if (auto written = write_atomic(file, text, FileAccess::LikeTarget); !written)
        return fail(fmt::format("could not write .gitignore: {}", written.error()));
    return IgnoreLineAdded{true, after_unended_line};
}

Status copy_ignored_entry(const fs::path& main_folder, const fs::path& folder, const std::string& entry) {
    const fs::path relative = without_trailing_slashes(entry);
    // Checked before the disk is touched, so that both joined paths stay below their folders by
    // name: "/etc" has a root, "../x" and "a/../b" hold a "..", and all three are refused.
    const bool plain_names = !relative.empty() && !relative.has_root_path() &&
                             std::none_of(relative.begin(), relative.end(),
                                          [](const fs::path& part) { return part == "." || part == ".."; });
    if (!plain_names) return fail(fmt::format("not a path inside the folder: {}", entry));
    const fs::path from = main_folder / relative;
    const fs::path to = folder / relative;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!ec) {
        if (fs::is_directory(from, ec)) {
            fs::create_directories(to, ec);
            // The contents of from are merged into to, which exists by now; files of the same name
            // are overwritten and others in to stay.
            if (!ec)
                fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        } else if (!ec) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        }
    }
    // Each step runs only while ec is clear, so this reports the first failure; a missing source
    // ends here too.
    if (ec) return fail(fmt::format("could not copy {}: {}", entry, ec.message()));
    return {};
}

Result<equiv::Outcome> add_worktree_at(const std::string& path, const AddWorktree& request) {
    auto main = git::open_main_repository(path);
    if (!main) return fail(main.error());
    // Comes first so that the lookup below finds a new branch just as it finds an existing one.
    if (request.create_at)
        if (auto made = git::make_branch(main->folder, request.branch, *request.create_at); !made)
            return fail(made.error());
    git_reference* raw = nullptr;
    if (git_branch_lookup(&raw, main->repo.get(), request.branch.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch: {}", request.branch));
    }
    git::Reference branch{raw};
    // Git keeps a branch checked out in one worktree at a time; this names the other folder in the
    // error.
    if (auto elsewhere = git::worktree_of_branch(path, request.branch))
        return fail(fmt::format("{} is already checked out in {}", request.branch, *elsewhere));
    bool is_default = false;
    auto folder = chosen_folder(request, main->folder, is_default);
    if (!folder) return fail(folder.error());
    if (auto ready = prepare_folder(*folder); !ready) return fail(ready.error());
    auto name = free_worktree_name(main->repo.get(), *folder);
    if (!name) return fail(name.error());
    if (auto made = git::add_linked_worktree(main->repo.get(), *name, *folder, branch.get()); !made)
        return fail(made.error());
    IgnoreLineAdded ignore_added;
    // Runs after the add, when ".worktrees" is on disk as a directory, which a pattern with a
    // trailing slash needs in order to match.
    if (request.ignore_in_main && is_default) {
        auto added = ensure_worktrees_ignored(main->repo.get(), main->folder);
        if (!added) return fail(added.error());
        ignore_added = *added;
    }
    for (const auto& entry : request.copy)
        if (auto copied = copy_ignored_entry(main->folder, *folder, entry); !copied)
            return fail(copied.error());
    auto lines = command_lines(request, path, main->folder, *folder, ignore_added);
    // libgit2 checks LFS files out as their pointers; the objects are in the shared store, so
    // the new worktree gets their content and its lockable files are marked, as git-lfs's hook does.
    if (lfs::lfs_follow_up(folder->string()))
        lines.push_back(
            equiv::git_command_line({"-C", git::worktree_relative_text(*folder, path), "lfs", "checkout"}));
    return equiv::Outcome{git::worktree_display_path(*folder), std::move(lines)};
}

}  // namespace morvik::worktrees
