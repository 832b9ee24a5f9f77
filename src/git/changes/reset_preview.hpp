// What resetting the current branch to a commit would leave behind.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::git {

struct ResetPreview {
    std::optional<std::string> branch;  // HEAD's branch; none when detached
    std::uint64_t leaving = 0;          // reachable from HEAD, not from the target; at most 1000
    std::uint64_t unique = 0;           // of those, held by no other branch, remote branch or tag
    std::uint64_t changed_files = 0;    // status entries, untracked included, ignored not
    friend bool operator==(const ResetPreview&, const ResetPreview&) = default;
};

enum class LeavingCount { All, Unique };

// Commits reachable from HEAD's commit and not from the target, up to 1000; Unique also hides
// every local branch, remote-tracking branch and tag but HEAD's own branch. Error: libgit2's text.
Result<std::uint64_t> count_leaving(git_repository* repo, const std::optional<std::string>& head_branch,
                                    const git_oid& head, const git_oid& target, LeavingCount which);

// Errors: those of open_repo_at, "this repository has no commits yet", "no such commit",
// libgit2's text.
Result<ResetPreview> reset_preview(const std::string& path, const std::string& id);

constexpr auto json_shape(json::Tag<ResetPreview>) {
    using json::field;
    return json::record<ResetPreview>(
        "ResetPreview", field("branch", &ResetPreview::branch), field("leaving", &ResetPreview::leaving),
        field("unique", &ResetPreview::unique), field("changed_files", &ResetPreview::changed_files));
}

}  // namespace morvik::git
