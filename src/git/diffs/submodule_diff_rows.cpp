// Submodule rows of a diff: the commits between the old and the new recorded commit.
#include "git/diffs/submodule_diff_rows.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// The submodule's own repository with the generated configuration, or none when it is not set up.
// Opened from its folder: libgit2's submodule look-up searches the configuration with a regular
// expression that leaks its match data.
std::optional<Repository> open_submodule(git_repository* repo, const std::string& file_path) {
    // A bare repository has no work folder, so there is no submodule folder to open.
    const char* work = git_repository_workdir(repo);
    if (!work) return std::nullopt;
    // libgit2 ends the work folder's path with a slash, so the relative path is simply appended:
    // "/r/" and "lib/x" give "/r/lib/x".
    auto opened = open_git_folder(std::string(work) + file_path);
    if (!opened) return std::nullopt;
    auto configured = keep_config_writes_local(std::move(*opened));
    if (!configured) return std::nullopt;
    return std::move(*configured);
}

}  // namespace

std::string short_id_or_nothing(const git_oid& id) {
    // The side of a delta where the path doesn't exist has the all-zero id, so an added submodule
    // reads as going from "nothing" to its commit.
    if (git_oid_is_zero(&id)) return "nothing";
    return oid_text(id).substr(0, 7);
}

std::optional<std::string> commit_line(git_repository* repo, const git_oid& id) {
    auto commit = lookup_commit(repo, id);
    if (!commit) {
        // The failure is answered with none, so libgit2's stored error is cleared and can't be
        // taken for that of a later call.
        git_error_clear();
        return std::nullopt;
    }
    const char* summary = git_commit_summary(commit->get());
    return oid_text(id).substr(0, 7) + " " + replace_invalid_utf8(summary ? summary : "");
}

std::vector<std::string> commits_between(git_repository* repo, const git_oid& from, const git_oid& not_from) {
    std::vector<std::string> lines;
    git_revwalk* raw = nullptr;
    if (git_revwalk_new(&raw, repo) < 0) {
        git_error_clear();
        return lines;
    }
    Revwalk walk{raw};
    // Hiding `not_from` hides its ancestors as well. Either call fails when its commit isn't in
    // this repository, which gives the empty list.
    if (git_revwalk_push(walk.get(), &from) < 0 || git_revwalk_hide(walk.get(), &not_from) < 0) {
        git_error_clear();
        return lines;
    }
    git_oid id;
    // Counts steps, not lines: an unreadable commit uses up a step too, so a walk that keeps
    // failing still ends.
    for (std::size_t walked = 0; walked < max_submodule_commits; ++walked) {
        int rc = git_revwalk_next(&id, walk.get());
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) continue;  // a commit the walk cannot read is passed over
        if (auto line = commit_line(repo, id)) lines.push_back(std::move(*line));
    }
    git_error_clear();
    return lines;
}

std::vector<DiffLine> submodule_diff_rows(git_repository* repo, const std::string& file_path,
                                          const git_oid& old_id, const git_oid& new_id) {
    std::vector<DiffLine> rows{
        {DiffKind::Hunk, fmt::format("Submodule {}: {} \u2192 {}", file_path, short_id_or_nothing(old_id),
                                     short_id_or_nothing(new_id))}};
    // Without this early return both walks would come back empty, and the rows would wrongly say
    // that commits are missing.
    if (git_oid_equal(&old_id, &new_id)) {
        rows.push_back({DiffKind::Context,
                        "Its commit is the same; it has changes of its own inside. Open it to see them."});
        return rows;
    }
    // With one recorded commit there is no range to walk, and the header already shows "nothing"
    // for the other side.
    if (git_oid_is_zero(&old_id) || git_oid_is_zero(&new_id)) return rows;  // added or removed
    auto submodule = open_submodule(repo, file_path);
    if (!submodule) {
        rows.push_back({DiffKind::Context, "Not set up here: its commits can't be listed."});
        return rows;
    }
    // Two walks tell the direction. In a history A, B, C, a move from A to C gives C and B forward
    // and nothing back; a move from C to A gives the reverse. Diverged commits fill both lists.
    auto forward = commits_between(submodule->get(), new_id, old_id);
    auto back = commits_between(submodule->get(), old_id, new_id);
    // Each walk needs both commits, so a single one that was never fetched empties both lists. As
    // the ids differ here, two readable commits give at least one line.
    if (forward.empty() && back.empty())
        rows.push_back({DiffKind::Context, "Its commits aren't all here: fetch it to list them."});
    for (auto& line : forward) rows.push_back({DiffKind::Add, std::move(line)});
    for (auto& line : back) rows.push_back({DiffKind::Del, std::move(line)});
    return rows;
}

}  // namespace morvik::git
