// The rows of a changed submodule, which has no text to show: the commits its recorded commit
// moved forward to or back from.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "git/diffs/diff_rows.hpp"

namespace morvik::git {

constexpr std::size_t max_submodule_commits = 2000;

// The header "Submodule {path}: {old} → {new}", then the commits moved over ("add" forward,
// "del" back, newest first each), or a row saying why none are listed. Never fails.
std::vector<DiffLine> submodule_diff_rows(git_repository* repo, const std::string& file_path,
                                          const git_oid& old_id, const git_oid& new_id);

// The first 7 hex digits of the id, or "nothing" for the all-zero id.
std::string short_id_or_nothing(const git_oid& id);

// The commit's first 7 hex digits, a blank and its summary; none when it cannot be looked up.
std::optional<std::string> commit_line(git_repository* repo, const git_oid& id);

// The lines of the commits reachable from `from` and not from `not_from`, newest first, at most
// 2000 walked; empty when the walk cannot start.
std::vector<std::string> commits_between(git_repository* repo, const git_oid& from, const git_oid& not_from);

}  // namespace morvik::git
