// Finding a tool's work by its name.
#include "agent_tools/tool_table.hpp"

#include <fmt/format.h>

#include "agent_tools/tool_guards.hpp"

namespace morvik::agent_tools {

const ToolRow* find_tool(std::string_view name) {
    for (auto family : {reading_tool_rows(), changing_tool_rows(), job_tool_rows()})
        for (const auto& row : family)
            if (row.name == name) return &row;
    return nullptr;
}

Result<nlohmann::json> not_available_yet(const AgentHost& host, const nlohmann::json& arguments,
                                         std::string_view tool) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    return fail(fmt::format("{} is not available yet in this version of Morvik", tool));
}

}  // namespace morvik::agent_tools
