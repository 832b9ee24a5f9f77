// Finding a tool's work by its name.
#include "agent_tools/tool_table.hpp"

namespace morvik::agent_tools {

const ToolRow* find_tool(std::string_view name) {
    for (auto family : {reading_tool_rows(), changing_tool_rows(), job_tool_rows()})
        for (const auto& row : family)
            if (row.name == name) return &row;
    return nullptr;
}

}  // namespace morvik::agent_tools
