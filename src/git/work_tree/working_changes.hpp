// What is changed right now: staged and unstaged files, unresolved conflicts, the merge waiting
// for its commit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/diffs/file_change.hpp"
#include "git/work_tree/merge_in_progress.hpp"

namespace morvik::git {

struct WorkingChanges {
    std::vector<FileChange> staged;    // HEAD's tree to the index
    std::vector<FileChange> unstaged;  // the index to the work folder, untracked files included
    std::vector<std::string> conflicted;
    std::optional<MergeInProgress> merge;
    friend bool operator==(const WorkingChanges&, const WorkingChanges&) = default;
};

// The lists sorted by path, as bytes. A bare repository answers empty lists. Errors: those of
// open_repo_at, libgit2's text.
Result<WorkingChanges> working_changes(const std::string& path);

// The same with the work folder's scan cut into `parts` parts (none: as many as it is worth,
// work_folder_part_count), for tests and benchmarks that compare the two.
Result<WorkingChanges> working_changes_in_parts(const std::string& path, std::optional<std::size_t> parts);

constexpr auto json_shape(json::Tag<WorkingChanges>) {
    using json::field;
    return json::record<WorkingChanges>("WorkingChanges", field("staged", &WorkingChanges::staged),
                                        field("unstaged", &WorkingChanges::unstaged),
                                        field("conflicted", &WorkingChanges::conflicted),
                                        field("merge", &WorkingChanges::merge));
}

}  // namespace morvik::git
