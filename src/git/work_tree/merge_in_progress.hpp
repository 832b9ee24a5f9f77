// The merge waiting for its commit: what is merged, into which branch, and the prepared message.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.hpp"

namespace morvik::git {

struct MergeInProgress {
    std::string source;                 // a branch name, or the merged commit's first 7 hex digits
    std::string source_id;              // the first commit of MERGE_HEAD
    std::optional<std::string> target;  // HEAD's branch; none when detached or unreadable
    std::string message;                // MERGE_MSG without its comment lines, trimmed
    friend bool operator==(const MergeInProgress&, const MergeInProgress&) = default;
};

// The merge in progress; none when the repository is not merging or MERGE_HEAD holds no id.
// Never fails: an unreadable MERGE_MSG is the empty message.
std::optional<MergeInProgress> merge_in_progress(git_repository* repo);

// The lines of the text that do not begin with "#" (split at "\n", a "\r" before it dropped).
std::vector<std::string> merge_message_lines(std::string_view text);

// The ids of MERGE_HEAD in file order; lines that are not ids are skipped, a missing or
// unreadable file gives none.
std::vector<git_oid> read_merge_head_ids(git_repository* repo);

// The source named by a message's first line ("Merge branch 'dev' into main" gives dev), if any.
std::optional<std::string> merge_source_of_line(std::string_view first_line);

constexpr auto json_shape(json::Tag<MergeInProgress>) {
    using json::field;
    return json::record<MergeInProgress>("MergeInProgress", field("source", &MergeInProgress::source),
                                         field("source_id", &MergeInProgress::source_id),
                                         field("target", &MergeInProgress::target),
                                         field("message", &MergeInProgress::message));
}

}  // namespace morvik::git
