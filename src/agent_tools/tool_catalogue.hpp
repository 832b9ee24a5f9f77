// The fixed list of tools agents are offered: the answer of tools/list.
#pragma once

#include <nlohmann/json.hpp>

namespace morvik::agent_tools {

// The 35 tool descriptors ({name, description, inputSchema}) in catalogue order, built afresh
// from constants on every call; the same for every agent, whatever the rules.
nlohmann::json tool_descriptors();

}  // namespace morvik::agent_tools
