// One changed path of a diff, and the conversion of a libgit2 diff into them.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/diffs/delta_patch.hpp"

namespace morvik::git {

enum class FileStatus { Added, Deleted, Renamed, Modified };

struct FileChange {
    std::string path;                     // the new path; the old one for a deleted file
    std::optional<std::string> old_path;  // only for a renamed file
    FileStatus status = FileStatus::Modified;
    std::uint64_t additions = 0;
    std::uint64_t deletions = 0;
    bool submodule = false;  // either side is a gitlink
    friend bool operator==(const FileChange&, const FileChange&) = default;
};

// The deltas in the diff's order, conflicted ones left out, with the line counts of each file's
// patch (0 and 0 for a binary file). `work_folder`: the diff's new side is the work folder, whose
// patches are made as delta_patch makes them. Error: libgit2's text.
Result<std::vector<FileChange>> diff_file_changes(git_diff* diff,
                                                  const WorkFolderDiff* work_folder = nullptr);

constexpr auto json_shape(json::Tag<FileStatus>) {
    return json::choices<FileStatus>("FileStatus", {{"added", FileStatus::Added},
                                                    {"deleted", FileStatus::Deleted},
                                                    {"renamed", FileStatus::Renamed},
                                                    {"modified", FileStatus::Modified}});
}

constexpr auto json_shape(json::Tag<FileChange>) {
    using json::field;
    return json::record<FileChange>(
        "FileChange", field("path", &FileChange::path), field("old_path", &FileChange::old_path),
        field("status", &FileChange::status), field("additions", &FileChange::additions),
        field("deletions", &FileChange::deletions), field("submodule", &FileChange::submodule));
}

}  // namespace morvik::git
