// Lookups in the fixed table of tool groups.
#include "agent/tool_groups.hpp"

#include <algorithm>

namespace morvik::agent {

const ToolGroup* tool_group_of(std::string_view tool) {
    for (const ToolGroup& group : tool_groups)
        if (std::ranges::find(group.tools, tool) != group.tools.end()) return &group;
    return nullptr;
}

const ToolGroup* tool_group_named(std::string_view name) {
    for (const ToolGroup& group : tool_groups)
        if (group.name == name) return &group;
    return nullptr;
}

}  // namespace morvik::agent
