// The links of kept work: git_apply reads and writes through a link, so kept work that adds,
// retargets or deletes a link, or turns one into a file, has its links put back here, as links.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

// For git_apply's per-delta callback: a delta with a link on either side is left to restore_links.
int skip_link_delta(const git_diff_delta* delta, void* payload);

// Whether another delta of the diff takes the path, or every file below it, out of the way.
bool is_cleared_by_diff(git_diff* diff, const std::string& path);

// Whether the work tree holds each link delta's old side, and nothing where it adds one (but
// what the kept work deletes there), and no path of the diff beyond a link. Error: the reason,
// "{path} has changed", "{path} is in the way" or "{path} is beyond a symbolic link".
Status check_links_fit(git_repository* repo, const std::filesystem::path& work, git_diff* diff);

// Before git_apply: the old links of link deltas removed (links themselves, never what they point
// to), so the files that replace them can be written. Error: "could not restore {path}: {cause}".
Status clear_old_links(const std::filesystem::path& work, git_diff* diff);

// When git_apply refused: the old links as they were.
void put_old_links_back(git_repository* repo, const std::filesystem::path& work, git_diff* diff);

// The kept reference of uncommitted work whose commit holds a link at `path` to `target`, or an
// empty text: a link set aside that cannot go back may go once kept work holds it.
std::string kept_work_holding_link(git_repository* repo, const std::string& path, const std::string& target);

// After git_apply: each link delta's new side written, a link as a link, a file in its place.
// Error: "could not restore {path}: {cause}".
Status write_new_links(git_repository* repo, const std::filesystem::path& work, git_diff* diff);

// Links set aside by an operation that did not finish put back for the repository at `path`
// (LinksAside::put_back_left_over, a link the kept work holds going where its place is taken):
// nothing for a bare repository or one that does not open.
std::string put_back_links_left_aside(const std::string& path);

}  // namespace morvik::git
