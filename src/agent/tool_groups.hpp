// The fixed groups of repository tools that agent access rules name, and the lookup from a tool
// to its group.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace morvik::agent {

struct ToolGroup {
    std::string_view name;  // the group's key in rules
    std::span<const std::string_view> tools;
    bool can_ask = false;          // its tools may be set to ask; else ask counts as off
    bool confirm_unasked = false;  // allowing them without asking needs the user's say-so
    bool group_only = false;       // rules name only the group, never its tools
};

namespace tool_names {
inline constexpr std::string_view read[] = {"list_refs",       "commit_log", "commit_detail",
                                            "working_changes", "file_diff",  "list_stashes",
                                            "list_submodules", "lfs_status", "list_worktrees"};
inline constexpr std::string_view fetch[] = {"fetch", "list_locks"};
inline constexpr std::string_view working_tree[] = {"stage", "unstage", "stash", "stash_apply"};
inline constexpr std::string_view branches[] = {"create_branch", "switch_branch", "create_tag"};
inline constexpr std::string_view history[] = {"commit", "merge", "cherry_pick", "revert"};
inline constexpr std::string_view worktrees[] = {"add_worktree", "remove_worktree"};
inline constexpr std::string_view remote[] = {"push", "push_tag"};
inline constexpr std::string_view destructive[] = {"discard_changes", "stash_drop"};
inline constexpr std::string_view other[] = {"lfs_pull", "update_submodules", "lock_file", "unlock_file"};
}  // namespace tool_names

// The nine groups in their fixed order. "fetch" is both a group and one of its tools; as a rules
// key it always means the group.
inline constexpr std::array<ToolGroup, 9> tool_groups{{
    {"read", tool_names::read, false, false, true},
    {"fetch", tool_names::fetch, true, false, false},
    {"working_tree", tool_names::working_tree, true, false, false},
    {"branches", tool_names::branches, true, false, false},
    {"history", tool_names::history, true, false, false},
    {"worktrees", tool_names::worktrees, true, false, false},
    {"remote", tool_names::remote, true, true, false},
    {"destructive", tool_names::destructive, true, true, false},
    {"other", tool_names::other, true, false, false},
}};

// The group whose tools hold this name, or null (list_repositories, library_status, introduce,
// group names that are no tool, unknown names).
const ToolGroup* tool_group_of(std::string_view tool);

// The group of this name, or null.
const ToolGroup* tool_group_named(std::string_view name);

}  // namespace morvik::agent
