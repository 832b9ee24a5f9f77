// The level table and its expansion into rules.
#include "agent/levels.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "agent/tool_groups.hpp"

namespace morvik::agent {
namespace {

using ByLevel = std::array<Mode, 6>;  // read, fetch, write_ask, write, push, push_always

// Short names keep the table rows below readable as columns of off, ask and allow.
constexpr Mode O = Mode::Off, A = Mode::Ask, Y = Mode::Allow;

constexpr ByLevel read_tools{Y, Y, Y, Y, Y, Y};

struct LevelRow {
    std::vector<std::string_view> tools;
    ByLevel modes;
};

// A tool's row is found by name and the level picks the column: at write_ask, index 2, "commit"
// gets ask and "push" gets off. A grouped tool outside "read" that has no row here would be off at
// every level.
const LevelRow level_rows[] = {
    {{"fetch", "list_locks"}, {O, Y, Y, Y, Y, Y}},
    {{"stage", "unstage", "stash", "stash_apply", "create_branch", "switch_branch", "create_tag", "commit",
      "merge", "cherry_pick", "revert", "lfs_pull", "update_submodules"},
     {O, O, A, Y, Y, Y}},
    {{"lock_file", "unlock_file"}, {O, O, O, O, Y, Y}},
    {{"add_worktree"}, {O, O, A, A, A, Y}},
    {{"remove_worktree", "push", "push_tag", "discard_changes", "stash_drop"}, {O, O, O, O, A, Y}},
};

}  // namespace

Mode level_mode(Level level, std::string_view tool) {
    // The level's numeric value is the column index, used without a range check, so the Level
    // values have to run from 0 to 5 in the column order of ByLevel.
    auto at = static_cast<std::size_t>(level);
    const ToolGroup* group = tool_group_of(tool);
    // The read tools have no row in level_rows, so without this branch they would end as off.
    if (group && group->name == "read") return read_tools[at];
    for (const LevelRow& row : level_rows)
        if (std::ranges::find(row.tools, tool) != row.tools.end()) return row.modes[at];
    return Mode::Off;
}

Rules expand_level(Level level) {
    Rules rules;
    for (const ToolGroup& group : tool_groups) {
        Mode first = level_mode(level, group.tools.front());
        bool shared = std::ranges::all_of(group.tools,
                                          [&](std::string_view t) { return level_mode(level, t) == first; });
        // At write_ask the history tools all get ask and yield one key, while add_worktree is ask
        // and remove_worktree off, so worktrees yields two. "fetch" and "list_locks" have to keep
        // sharing a row: split up, the tool key "fetch" would be read as the group.
        if (shared) {
            rules.emplace(std::string(group.name), first);
            continue;
        }
        for (std::string_view tool : group.tools) rules.emplace(std::string(tool), level_mode(level, tool));
    }
    return rules;
}

}  // namespace morvik::agent
