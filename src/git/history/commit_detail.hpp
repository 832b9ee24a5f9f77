// One commit as the history view shows it beside the log: message, author, parents, and the files
// it changed against its first parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/diffs/file_change.hpp"

namespace morvik::git {

struct CommitDetail {
    std::string id;
    std::string message;  // trailing white space removed; empty when not UTF-8
    std::string author_name;
    std::string author_email;
    std::int64_t time = 0;
    std::vector<std::string> parents;
    std::vector<FileChange> files;  // against the first parent, in the diff's order
};

// Errors: those of open_repo_at, "no such commit", libgit2's text.
Result<CommitDetail> commit_detail(const std::string& path, const std::string& id);

constexpr auto json_shape(json::Tag<CommitDetail>) {
    using json::field;
    return json::record<CommitDetail>(
        "CommitDetail", field("id", &CommitDetail::id), field("message", &CommitDetail::message),
        field("author_name", &CommitDetail::author_name), field("author_email", &CommitDetail::author_email),
        field("time", &CommitDetail::time), field("parents", &CommitDetail::parents),
        field("files", &CommitDetail::files));
}

}  // namespace morvik::git
