// The empty tool catalogue.
#include "mcp/agent_tools.hpp"

namespace morvik::mcp {
namespace {

class NoTools : public AgentTools {
public:
    nlohmann::json tool_descriptors() const override { return nlohmann::json::array(); }
    Result<nlohmann::json> call_tool_task(const std::string& name, const nlohmann::json&) const override {
        // The arguments are ignored, and the unknown name comes back as a failed Result instead of
        // an exception, so the caller gets text to pass on.
        return fail("no tool named " + name);
    }
};

}  // namespace

std::shared_ptr<const AgentTools> no_agent_tools() {
    return std::make_shared<const NoTools>();
}

}  // namespace morvik::mcp
