// The stashes of a repository as the stash list shows them, newest first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::git {

struct StashEntry {
    std::uint64_t index = 0;            // 0 for stash@{0}, the newest
    std::string id;                     // the stash commit
    std::string message;                // the stash's own message
    std::optional<std::string> branch;  // the branch it was made on, read from the message
    std::int64_t time = 0;              // the stash commit's committer time, its offset dropped
    bool untracked = false;             // the stash holds untracked files (a third parent)
    std::optional<std::string> untracked_commit;
    friend bool operator==(const StashEntry&, const StashEntry&) = default;
};

// The branch and message read from a stash's reflog message ("WIP on main: 1234567 summary",
// "On main: own message").
struct StashMessage {
    std::optional<std::string> branch;
    std::string message;
};
StashMessage split_stash_message(const std::string& text);

// Every stash in libgit2's stash order. Errors: those of open_repo_at, libgit2's text.
Result<std::vector<StashEntry>> list_stashes(const std::string& path);

constexpr auto json_shape(json::Tag<StashEntry>) {
    using json::field;
    return json::record<StashEntry>("StashEntry", field("index", &StashEntry::index),
                                    field("id", &StashEntry::id), field("message", &StashEntry::message),
                                    field("branch", &StashEntry::branch), field("time", &StashEntry::time),
                                    field("untracked", &StashEntry::untracked),
                                    field("untracked_commit", &StashEntry::untracked_commit));
}

}  // namespace morvik::git
