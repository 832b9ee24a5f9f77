// What a push of a branch would send, for an agent's push shown to the user before it runs.
#pragma once

#include <git2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

struct PushCommits {
    std::string branch;              // the local branch, as passed
    std::string remote;              // as passed
    std::string remote_branch;       // the branch name on the remote, as passed
    std::string head;                // the branch's commit when listed, 40 hex digits
    std::vector<std::string> lines;  // at most 10 "{id7} {summary}", newest first
    std::uint64_t count = 0;         // every commit the push would send
    std::uint64_t behind = 0;        // commits of the remote-tracking branch the branch lacks
    bool first_push = false;         // no remote-tracking branch "refs/remotes/{remote}/{remote_branch}"
};

// The commits of the branch that the remote-tracking branch lacks; without one, those no
// remote-tracking branch has. Errors: the open texts, "no such branch: {branch}", libgit2's message.
Result<PushCommits> commits_to_push(const std::string& path, const std::string& branch,
                                    const std::string& remote, const std::string& remote_branch);

// The direct targets of the references the iterator gives, in its order; failed items and
// symbolic references are skipped.
std::vector<git_oid> collect_ref_targets(ReferenceIterator refs);

}  // namespace morvik::git
