// One worktree of a repository as the snapshot, the status and the worktree screens show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_record.hpp"

namespace morvik::git {

struct WorktreeInfo {
    std::optional<std::string> name;  // the linked worktree's name; none for the main folder
    std::string path;                 // display form
    bool is_main = false;
    bool is_current = false;                     // the folder the caller asked about
    std::optional<std::string> branch;           // none: detached, unreadable or missing
    std::optional<std::string> head;             // the commit's first seven hexadecimal digits
    std::optional<std::uint64_t> changed_files;  // none unless counted
    bool locked = false;
    bool missing = false;  // its folder or git link is gone, or it cannot be opened
    friend bool operator==(const WorktreeInfo&, const WorktreeInfo&) = default;
};

constexpr auto json_shape(json::Tag<WorktreeInfo>) {
    using json::field;
    return json::record<WorktreeInfo>(
        "WorktreeInfo", field("name", &WorktreeInfo::name), field("path", &WorktreeInfo::path),
        field("is_main", &WorktreeInfo::is_main), field("is_current", &WorktreeInfo::is_current),
        field("branch", &WorktreeInfo::branch), field("head", &WorktreeInfo::head),
        field("changed_files", &WorktreeInfo::changed_files), field("locked", &WorktreeInfo::locked),
        field("missing", &WorktreeInfo::missing));
}

}  // namespace morvik::git
