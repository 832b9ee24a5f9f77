// Rules the front end may send: known keys, group-only tools set through their group, and ask
// only where the group can ask.
#include "agent/validate_rules.hpp"

#include <fmt/format.h>

#include "agent/tool_groups.hpp"

namespace morvik::agent {

Status validate_rules(const Rules& rules) {
    for (const auto& [key, mode] : rules) {
        const ToolGroup* group = tool_group_named(key);
        if (!group) {
            group = tool_group_of(key);
            if (!group) return fail(fmt::format("no action or group named {}", key));
            if (group->group_only) return fail(fmt::format("{} goes with the rest of {}", key, group->name));
        }
        if (mode == Mode::Ask && !group->can_ask)
            return fail(fmt::format("{} is only ever off or allowed", key));
    }
    return {};
}

}  // namespace morvik::agent
