// What a push of a branch would send, listed so that an agent's push can be shown for approval
// and later compared with what was approved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

struct PushCommits {
    std::string branch;
    std::string remote;
    std::string remote_branch;
    std::string head;                // the branch's commit, 40 hexadecimal digits
    std::vector<std::string> lines;  // at most 10: "{short id} {summary}", newest first
    std::uint64_t count = 0;         // every commit that would be pushed
    std::uint64_t behind = 0;        // commits of the remote-tracking branch the branch lacks
    bool first_push = false;         // no remote-tracking branch "refs/remotes/{remote}/{remote_branch}"
};

// Without a remote-tracking branch, only the commits no remote-tracking branch has yet count.
// Errors: the open texts, "no such branch: {branch}", libgit2's message.
Result<PushCommits> commits_to_push(const std::string& path, const std::string& branch,
                                    const std::string& remote, const std::string& remote_branch);

}  // namespace morvik::git
