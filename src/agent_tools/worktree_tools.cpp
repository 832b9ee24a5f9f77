// The worktree tools. An agent's worktree stays inside the main folder's ".worktrees", and the
// git-ignored files (such as ".env") reach it only with the user's yes, since they often hold
// secrets the agent would then read.
#include "agent_tools/worktree_tools.hpp"

#include <fmt/format.h>

#include "agent_tools/changing_tool_run.hpp"
#include "agent_tools/discard_preview.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "git/opening/worktree_paths.hpp"
#include "git/work_tree/list_worktrees.hpp"
#include "worktrees/add_worktree.hpp"
#include "worktrees/remove_worktree.hpp"
#include "worktrees/worktree_ignored_entries.hpp"

namespace morvik::agent_tools {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;

// Whether `folder` lies strictly inside `root` once both have their symbolic links resolved, so
// that neither ".." nor a link inside ".worktrees" leads out of it.
bool lies_inside(const fs::path& folder, const fs::path& root) {
    std::error_code ec;
    // weakly_canonical resolves the part of a path that exists and keeps the rest in normal form,
    // so a worktree folder that has yet to be created can be checked. A path that cannot be
    // resolved counts as outside.
    const fs::path real_root = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path real_folder = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path relative = real_folder.lexically_relative(real_root);
    // Under root "/r/.worktrees", the folder "/r/.worktrees/a" gives "a" and passes. The root
    // itself gives "." and "/r/.worktrees-old" gives "../.worktrees-old", so both are refused,
    // though comparing text prefixes would let the second through. The empty test comes first
    // because an empty path has no first part to read.
    return !relative.empty() && *relative.begin() != "." && *relative.begin() != "..";
}

std::vector<std::string> entry_paths(const std::vector<worktrees::FolderEntry>& entries) {
    std::vector<std::string> paths;
    for (const auto& entry : entries) paths.push_back(entry.path);
    return paths;
}

// Asked whatever the tool's rule: an "allow" for worktrees is no yes to handing out secrets.
std::vector<std::string> approved_copies(const AgentHost& host, const AgentRepo& repo, const fs::path& folder,
                                         const std::vector<std::string>& ignored) {
    // With nothing ignored there is nothing to decide, so no dialog opens.
    if (ignored.empty()) return {};
    const std::string message = fmt::format(
        "{}'s new worktree in {}, {}, can start with copies of what git ignores in the main folder. "
        "They may hold secrets (keys, passwords, tokens) that the agent can then read:\n\n{}\n\nCopy "
        "them? Without them the worktree is added all the same.",
        current_agent_name(), repo.place, git::worktree_display_path(folder), first_lines_text(ignored));
    // The answer covers the list as a whole. A no gives an empty list and not an error, so
    // add_worktree carries on without copies.
    if (!host.ask_user(repo, "Copy ignored files for an agent", message, "Copy")) return {};
    return ignored;
}

}  // namespace

Result<fs::path> agent_worktree_folder(const fs::path& main_folder, const std::string& branch,
                                       const std::optional<std::string>& folder) {
    const fs::path fallback = git::worktree_folder_for(main_folder, branch);
    // Joining an absolute path replaces the main folder, so "/tmp/x" stays "/tmp/x" and the check
    // below refuses it. Normalising turns ".worktrees/../src" into "src" under the main folder, so
    // the error names the place really meant.
    const fs::path chosen = folder ? (main_folder / *folder).lexically_normal() : fallback;
    const fs::path root = main_folder / ".worktrees";
    // The default folder goes through the same check as a named one.
    if (!lies_inside(chosen, root))
        return fail(fmt::format(
            "an agent can add a worktree only inside {} (leave out folder for {}): {} is outside it. Nothing "
            "was added.",
            git::worktree_display_path(root), git::worktree_display_path(fallback),
            git::worktree_display_path(chosen)));
    return chosen;
}

// Arguments and folder are checked before the first dialog, so the user is not asked about a
// request that these checks would refuse. The question about copies comes second, and the change
// itself runs last.
Result<Json> add_worktree(const AgentHost& host, const Json& arguments) {
    auto repo = tool_repository_access(host, arguments);
    if (!repo) return fail(repo.error());
    auto branch = required_text_argument(arguments, "branch");
    if (!branch) return fail(branch.error());
    const auto create_at = optional_text_argument(arguments, "create_at");
    const auto folder_argument = optional_text_argument(arguments, "folder");
    auto main = git::open_main_repository(repo->path);
    if (!main) return fail(main.error());
    const std::string main_folder = main->folder;
    main->repo.reset();  // no handle is kept across the dialogs
    auto folder = agent_worktree_folder(main_folder, *branch, folder_argument);
    if (!folder) return fail(folder.error());
    const std::string branch_shown = create_at ? fmt::format("a new branch {} at {}", *branch, *create_at)
                                               : fmt::format("branch {}", *branch);
    const std::string message =
        fmt::format("{} asks to add a worktree in {}:\n\n{}, checked out in {}", current_agent_name(),
                    repo->place, branch_shown, git::worktree_display_path(*folder));
    if (auto asked = ask_user_approval(host, *repo, "add_worktree", "Worktree requested by an agent", message,
                                       "Add worktree", "added");
        !asked)
        return fail(asked.error());
    // Read only after the user has agreed to the worktree, so a declined request ends before the
    // ignored files are listed.
    auto ignored = worktrees::worktree_ignored_entries(main_folder);
    if (!ignored) return fail(ignored.error());
    // approved_copies runs while this value is being built, so its dialog is answered before
    // run_changing_tool starts.
    worktrees::AddWorktree request{*branch, create_at, std::nullopt, false,
                                   approved_copies(host, *repo, *folder, entry_paths(*ignored))};
    // Without the argument the request names no folder. With it, the joined and checked path goes
    // in, not the agent's own text.
    if (folder_argument) request.folder = folder->string();
    // The lambda holds the request by reference, so it must run before this function returns.
    return run_changing_tool(host, *repo, "add_worktree", {}, [&](const std::string& path) {
        return worktrees::add_worktree_at(path, request);
    });
}

Result<Json> remove_worktree(const AgentHost& host, const Json& arguments) {
    auto repo = tool_repository_access(host, arguments);
    if (!repo) return fail(repo.error());
    auto name = required_text_argument(arguments, "worktree");
    if (!name) return fail(name.error());
    // The count of changed files is asked for here because the refusal further down depends on it.
    auto listed = git::list_worktrees(repo->path, git::ChangedFiles::Count);
    if (!listed) return fail(listed.error());
    // The pointer leads into the list, so `listed` must stay alive and unchanged while `found` is
    // in use.
    const auto* found = find_linked_worktree(*listed, *name);
    if (!found)
        return fail(fmt::format("{} has no worktree {}: list_worktrees lists them", repo->place, *name));
    // Tested before the dialog: with 3 changed files the agent gets the error and the user is
    // never asked.
    if (found->changed_files.value_or(0) > 0)
        return fail(fmt::format(
            "worktree {} has uncommitted changes: commit or stash them there first. Nothing was removed.",
            *name));
    const std::string message = fmt::format(
        "{} asks to remove a worktree in {}:\n\n{}, at {} (its folder is deleted; branch {} stays)",
        current_agent_name(), repo->place, *name, found->path, found->branch.value_or("(none)"));
    if (auto asked =
            ask_user_approval(host, *repo, "remove_worktree", "Worktree removal requested by an agent",
                              message, "Remove", "removed");
        !asked)
        return fail(asked.error());
    // Only the name is handed on, not `found`, whose details were read before the dialog.
    return run_changing_tool(host, *repo, "remove_worktree", {}, [&](const std::string& path) {
        return worktrees::remove_worktree_at(path, *name, false);
    });
}

}  // namespace morvik::agent_tools
