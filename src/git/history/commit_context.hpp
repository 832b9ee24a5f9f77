// Where a commit stands among the branches: the branches whose first-parent line holds it, the
// merges that brought it into the others, and every branch that contains it.
#pragma once

#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/references/ref_label.hpp"

namespace morvik::git {

struct MergeLink {
    std::string merge;  // the merge commit's id
    std::string short_id;
    std::string summary;
    std::vector<RefLabel> into;  // branches whose first-parent line took the commit in here
};

// Labels are branch short names (main, origin/main), local first, then remote, each by name.
struct CommitContext {
    std::vector<RefLabel> on_line_of;
    std::vector<MergeLink> merged;  // in the order their first branch was met
    std::vector<RefLabel> contained_in;
};

// Tags take no part. Read off the log's sorted history (kept for the pages), so an old commit costs
// one pass over the commits above it. Errors: those of open_repo_at, "no such commit", libgit2's
// text.
Result<CommitContext> commit_context(const std::string& path, const std::string& id);

constexpr auto json_shape(json::Tag<MergeLink>) {
    using json::field;
    return json::record<MergeLink>("MergeLink", field("merge", &MergeLink::merge),
                                   field("short_id", &MergeLink::short_id),
                                   field("summary", &MergeLink::summary), field("into", &MergeLink::into));
}

constexpr auto json_shape(json::Tag<CommitContext>) {
    using json::field;
    return json::record<CommitContext>("CommitContext", field("on_line_of", &CommitContext::on_line_of),
                                       field("merged", &CommitContext::merged),
                                       field("contained_in", &CommitContext::contained_in));
}

}  // namespace morvik::git
