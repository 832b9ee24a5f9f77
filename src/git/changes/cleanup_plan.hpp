// The branch clean-up plan: which local branches could be deleted and why, and which must stay.
#pragma once

#include <git2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::git {

struct CleanupCandidate {
    std::string name;
    std::uint64_t unique = 0;  // commits no kept branch, remote-tracking branch or tag holds; at most 1000
    std::string reason;
    friend bool operator==(const CleanupCandidate&, const CleanupCandidate&) = default;
};

struct CleanupKept {
    std::string name;
    std::string reason;
    friend bool operator==(const CleanupKept&, const CleanupKept&) = default;
};

struct CleanupPlan {
    std::vector<CleanupCandidate> candidates;  // those without commits of their own first
    std::vector<CleanupKept> kept;
    friend bool operator==(const CleanupPlan&, const CleanupPlan&) = default;
};

// The remotes' default branches without their remote (origin/main gives main), in remote order;
// "main" and "master" when none is known.
std::vector<std::string> base_branch_names(git_repository* repo, const std::vector<std::string>& remotes);

// The ids are equal or the base descends from the branch commit; a failed test counts as no.
bool is_same_or_ancestor(git_repository* repo, const git_oid& branch, const git_oid& base);

// Errors: those of open_repo_at, libgit2's text.
Result<CleanupPlan> cleanup_plan(const std::string& path);

constexpr auto json_shape(json::Tag<CleanupCandidate>) {
    using json::field;
    return json::record<CleanupCandidate>("CleanupCandidate", field("name", &CleanupCandidate::name),
                                          field("unique", &CleanupCandidate::unique),
                                          field("reason", &CleanupCandidate::reason));
}

constexpr auto json_shape(json::Tag<CleanupKept>) {
    using json::field;
    return json::record<CleanupKept>("CleanupKept", field("name", &CleanupKept::name),
                                     field("reason", &CleanupKept::reason));
}

constexpr auto json_shape(json::Tag<CleanupPlan>) {
    using json::field;
    return json::record<CleanupPlan>("CleanupPlan", field("candidates", &CleanupPlan::candidates),
                                     field("kept", &CleanupPlan::kept));
}

}  // namespace morvik::git
