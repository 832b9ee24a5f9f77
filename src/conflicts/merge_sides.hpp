// The merge waiting for its commit, as the conflict reader names its sides.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

namespace morvik::conflicts {

struct MergeSides {
    std::string source;                 // what is being merged in
    std::string source_id;              // the merged commit, 40 hexadecimal digits
    std::optional<std::string> target;  // the checked-out branch
};

// None unless the repository is in the merge state with a commit id in MERGE_HEAD. Never fails.
// TODO(#16): answer from the reading side's merge_in_progress once it lands, and remove this.
std::optional<MergeSides> merge_sides(git_repository* repo);

}  // namespace morvik::conflicts
