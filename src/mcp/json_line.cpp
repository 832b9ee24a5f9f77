// Lines of the agent endpoint.
#include "mcp/json_line.hpp"

namespace morvik::mcp {

std::string json_line(const nlohmann::json& value) {
    // nlohmann::json keeps object members in a std::map, so the keys come out in byte order.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace morvik::mcp
