// What a merge would do, computed in memory: nothing, a fast-forward, a merge commit, or conflicts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::git {

struct MergeUpToDate {
    friend bool operator==(const MergeUpToDate&, const MergeUpToDate&) = default;
};
struct MergeFastForward {
    std::uint64_t commits = 0;  // the source's commits the target lacks
    friend bool operator==(const MergeFastForward&, const MergeFastForward&) = default;
};
struct MergeCommitNeeded {
    std::uint64_t commits = 0;
    friend bool operator==(const MergeCommitNeeded&, const MergeCommitNeeded&) = default;
};
struct MergeConflicts {
    std::uint64_t commits = 0;
    std::vector<std::string> files;  // sorted by bytes, no duplicates
    friend bool operator==(const MergeConflicts&, const MergeConflicts&) = default;
};

using MergePreview = std::variant<MergeUpToDate, MergeFastForward, MergeCommitNeeded, MergeConflicts>;

// `target` none is HEAD's branch. A conflicting merge into a branch that is not checked out is
// refused as the merge refuses it. Errors: those of open_repo_at and prepare_merge, "merging {}
// into {} would conflict in {}: check out {} and merge there to resolve them. Nothing changed.",
// libgit2's text.
Result<MergePreview> preview_merge(const std::string& path, const std::optional<std::string>& target,
                                   const std::string& source);

constexpr auto json_shape(json::Tag<MergeUpToDate>) {
    return json::record<MergeUpToDate>("MergePreview::UpToDate");
}
constexpr auto json_shape(json::Tag<MergeFastForward>) {
    return json::record<MergeFastForward>("MergePreview::FastForward",
                                          json::field("commits", &MergeFastForward::commits));
}
constexpr auto json_shape(json::Tag<MergeCommitNeeded>) {
    return json::record<MergeCommitNeeded>("MergePreview::Merge",
                                           json::field("commits", &MergeCommitNeeded::commits));
}
constexpr auto json_shape(json::Tag<MergeConflicts>) {
    return json::record<MergeConflicts>("MergePreview::Conflicts",
                                        json::field("commits", &MergeConflicts::commits),
                                        json::field("files", &MergeConflicts::files));
}
constexpr auto json_shape(json::Tag<MergePreview>) {
    return json::tagged<MergePreview>("MergePreview", "kind",
                                      {"up_to_date", "fast_forward", "merge", "conflicts"});
}

}  // namespace morvik::git
