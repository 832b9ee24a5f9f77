// Staging and unstaging through the repository's index.
#include "git/changes/stage.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lock_file_error.hpp"
#include "git/base/path_array.hpp"
#include "git/base/read_head.hpp"
#include "git/base/repository_index.hpp"
#include "git/changes/stage_path_check.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/filters/filter_session.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// The work entry's own metadata, links not followed: a deleted file has none.
std::optional<struct stat> work_entry(const std::filesystem::path& work, const std::string& relative) {
    // lstat describes a link itself, so a link whose target is missing still counts as present and
    // is staged as a link, not as a deletion.
    struct stat info;
    if (::lstat((work / relative).c_str(), &info) != 0) return std::nullopt;
    return info;
}

// Changes the index in memory only; the caller writes it once all paths have gone through. A path
// takes one of three ways: through the filter, added as it is, or removed because its work entry
// is gone.
Status stage_one(git_repository* repo, git_index* index, const std::filesystem::path& work,
                 const std::string& relative, const CleanFilter& filter) {
    auto entry = work_entry(work, relative);
    // A regular file routed to the filter (LFS) is staged through it; git never filters a link,
    // so a link is staged as a link and its target is never read.
    if (entry && S_ISREG(entry->st_mode) && filter.routes && filter.routes(repo, relative))
        return stage_through(filter, repo, index, relative);
    // git_index_add_bypath reads the file from the work tree and fails without one, so a deletion
    // has to be staged by removing the entry.
    int rc = entry ? git_index_add_bypath(index, relative.c_str())
                   : git_index_remove_bypath(index, relative.c_str());
    if (rc < 0) return fail(take_git_error(rc).text());
    return {};
}

// git never stages what lies past a link: that is outside the work tree, or another path of it.
Status refuse_paths_beyond_links(const std::filesystem::path& work, const std::vector<std::string>& paths) {
    // The whole list is checked before the index is opened, so the promise in the message that
    // nothing was staged holds wherever in the list the path stands.
    for (const auto& relative : paths)
        if (is_beyond_link(work, relative))
            return fail(fmt::format("'{}' is beyond a symbolic link; nothing was staged", relative));
    return {};
}

// Unstaging for a repository without commits: there is no tree to go back to, so a path is
// unstaged by dropping its entry. The single write comes last, so a failed removal leaves the
// index file as it was.
Status remove_from_index(git_index* index, const std::vector<std::string>& paths) {
    for (const auto& relative : paths)
        if (int rc = git_index_remove_bypath(index, relative.c_str()); rc < 0)
            return fail(take_git_error(rc).text());
    if (int rc = git_index_write(index); rc < 0) return fail(take_index_write_error(index, rc).text());
    return {};
}

}  // namespace

// Only a single path is named; two paths give "2 files" and an empty list "0 files".
std::string files_text(const std::vector<std::string>& paths) {
    if (paths.size() == 1) return paths.front();
    return fmt::format("{} files", paths.size());
}

Result<equiv::Outcome> stage(const std::string& path, const std::vector<std::string>& paths,
                             const CleanFilter& filter) {
    FilterSession filters;  // one process per long-running filter for the whole operation
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto work = require_work_tree(repo->get());
    if (!work) return fail(work.error());
    if (auto inside = refuse_paths_beyond_links(*work, paths); !inside) return fail(inside.error());
    // Writing the index takes its lock file, so a lock already there is reported before any path
    // is read or filtered.
    if (auto free = require_no_lock_files(repo->get(), {.index = true}); !free) return fail(free.error());
    auto index = repository_index(repo->get());
    if (!index) return fail(index.error());
    auto chosen = check_paths_to_stage(index->get(), *work, paths);
    if (!chosen) return fail(chosen.error());
    // A failure at any path returns before the write below, so the entries already changed in
    // memory never reach the index file.
    for (const auto& relative : chosen->paths)
        if (auto staged = stage_one(repo->get(), index->get(), *work, relative, filter); !staged)
            return fail(staged.error());
    // One write puts all the paths into the index file together.
    if (int rc = git_index_write(index->get()); rc < 0)
        return fail(take_index_write_error(index->get(), rc).text());
    // Skipped paths appear in the text but not in the command. For a file a.txt and a FIFO p the
    // answer is "Staged a.txt. Skipped p: not a regular file or link." and the command adds a.txt
    // alone.
    return equiv::Outcome{
        fmt::format("Staged {}.{}", files_text(chosen->paths), skipped_text(chosen->skipped)),
        {equiv::git_command_with_paths({"add"}, chosen->paths)}};
}

Result<equiv::Outcome> unstage(const std::string& path, const std::vector<std::string>& paths) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto work = require_work_tree(repo->get()); !work) return fail(work.error());
    const std::string message = fmt::format("Unstaged {}.", files_text(paths));
    // libgit2 reads an empty path list as every path; no path means nothing to unstage.
    if (paths.empty()) return equiv::Outcome{message, {}};
    if (auto free = require_no_lock_files(repo->get(), {.index = true}); !free) return fail(free.error());
    // A missing head isn't returned as an error: without one, `head_tree` stays null and the paths
    // are dropped from the index instead of being reset to HEAD's version.
    auto head = read_head(repo->get());
    auto index = repository_index(repo->get());
    if (!index) return fail(index.error());
    Tree head_tree;
    if (head) {
        git_tree* raw = nullptr;
        if (int rc = git_commit_tree(&raw, head->commit.get()); rc < 0)
            return fail(take_git_error(rc).text());
        head_tree.reset(raw);
    }
    // Runs before either way of unstaging, so an unknown path is refused by name while the index
    // is still unchanged.
    if (auto known = check_paths_to_unstage(index->get(), head_tree.get(), paths); !known)
        return fail(known.error());
    if (!head) {
        if (auto removed = remove_from_index(index->get(), paths); !removed) return fail(removed.error());
        return equiv::Outcome{message, {equiv::git_command_with_paths({"rm", "--cached", "-q"}, paths)}};
    }
    // git_reset_default copies HEAD's entries for these paths into the index, removes those HEAD
    // doesn't have, and writes the index itself, so no write follows here as it does in stage.
    PathArray specs{paths};
    if (int rc =
            git_reset_default(repo->get(), reinterpret_cast<git_object*>(head->commit.get()), &specs.raw);
        rc < 0)
        return fail(take_git_error(rc).text());
    return equiv::Outcome{message, {equiv::git_command_with_paths({"restore", "--staged"}, paths)}};
}

}  // namespace morvik::git
