// What the order of the history needs of a commit object: its parents and its committer time,
// read from the object's header without building a libgit2 commit.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

struct CommitHeader {
    std::vector<git_oid> parents;  // in parent order
    std::int64_t committer_time = 0;
};

// The header of a commit object's content, or none when it is not one.
std::optional<CommitHeader> parse_commit_header(std::string_view data);

// The header of the commit with this id. Errors: libgit2's text when the object cannot be read,
// "object is no commit object" for another type, "failed to parse commit {id}" for a bad header.
Result<CommitHeader> read_commit_header(git_odb* odb, const git_oid& id);

}  // namespace morvik::git
