// Which of the paths given to stage and unstage they can act on.
#include "git/changes/stage_path_check.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "git/base/handles.hpp"
#include "git/base/tree_entries.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// Shared by the refusal when nothing could be staged and by skipped_text, so both use the same
// words.
constexpr const char* not_file_or_link = "not a regular file or link";

// Repository-relative with forward slashes, as the working-changes list names paths: libgit2
// would read "a/../b" or "/etc/passwd" as a path of its own, and git normalises them.
bool is_plain_path(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    // The bound includes path.size() so that a trailing slash is caught: for "a/" the second round
    // starts at 2, the size, finds an empty part and refuses. For "a" the next start is 2, past
    // the size of 1, and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        // Whole components are compared, at any depth: "sub/.git/config" is refused, while
        // ".gitignore" and "a..b" pass.
        if (part.empty() || part == "." || part == ".." || part == ".git") return false;
        start = end + 1;
    }
    return true;
}

// Stage 0 is the ordinary entry and 1 to 3 are the sides of a merge conflict. A conflicted path
// has no stage 0 entry, so looking there alone would call it unknown.
bool index_has(git_index* index, const std::string& path) {
    for (int stage = 0; stage <= 3; ++stage)
        if (git_index_get_bypath(index, path.c_str(), stage)) return true;
    return false;
}

// Refused paths are collected rather than returned one at a time, so a single answer can name them
// all, grouped by reason.
struct Refusals {
    std::vector<std::string> outside;
    std::vector<std::string> unknown;
};

std::string joined(const std::vector<std::string>& paths) {
    return fmt::format("{}", fmt::join(paths, ", "));
}

// Succeeds when both lists are empty. With "../x" outside, "y" unknown and the verb "staged", the
// text is "not a path inside the repository: ../x; not in the work tree or the index: y. Nothing
// was staged."
Status refuse(const Refusals& refused, const char* unknown_reason, const char* verb) {
    std::vector<std::string> reasons;
    if (!refused.outside.empty())
        reasons.push_back(fmt::format("not a path inside the repository: {}", joined(refused.outside)));
    if (!refused.unknown.empty())
        reasons.push_back(fmt::format("{}: {}", unknown_reason, joined(refused.unknown)));
    if (reasons.empty()) return {};
    return fail(fmt::format("{}. Nothing was {}.", fmt::join(reasons, "; "), verb));
}

}  // namespace

Result<PathsToStage> check_paths_to_stage(git_index* index, const fs::path& work,
                                          const std::vector<std::string>& paths) {
    Refusals refused;
    PathsToStage chosen;
    for (const auto& path : paths) {
        // Tested before the path is joined to the work folder, so lstat never gets an absolute
        // path or one with "..".
        if (!is_plain_path(path)) {
            refused.outside.push_back(path);
            continue;
        }
        struct stat info;
        if (::lstat((work / path).c_str(), &info) != 0) {
            // A deleted file the index holds is staged as its removal.
            if (index_has(index, path))
                chosen.paths.push_back(path);
            else
                refused.unknown.push_back(path);
        } else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) {
            chosen.paths.push_back(path);
        } else {
            // Skipping isn't yet a failure; it becomes one below only if no other path is left to
            // stage.
            chosen.skipped.push_back(path);
        }
    }
    // Refusals come before skips, and a single refused path fails the whole call even when the
    // others could be staged.
    if (auto ok = refuse(refused, "not in the work tree or the index", "staged"); !ok)
        return fail(ok.error());
    // Reached when all the paths given were skipped. An empty list leaves both lists empty and
    // passes.
    if (chosen.paths.empty() && !chosen.skipped.empty())
        return fail(fmt::format("{}: {}. Nothing was staged.", joined(chosen.skipped), not_file_or_link));
    return chosen;
}

// Either place is enough. A newly added file is in the index but not in HEAD, and a staged
// deletion is in HEAD but no longer in the index; both can be unstaged.
Status check_paths_to_unstage(git_index* index, git_tree* head_tree, const std::vector<std::string>& paths) {
    Refusals refused;
    for (const auto& path : paths) {
        if (!is_plain_path(path))
            refused.outside.push_back(path);
        else if (!index_has(index, path) && !tree_has_path(head_tree, path))
            refused.unknown.push_back(path);
    }
    return refuse(refused, "not in the index or HEAD", "unstaged");
}

// Starts with a space because stage puts it straight after the full stop of its own sentence; with
// nothing skipped it adds nothing.
std::string skipped_text(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return "";
    return fmt::format(" Skipped {}: {}.", joined(skipped), not_file_or_link);
}

}  // namespace morvik::git
