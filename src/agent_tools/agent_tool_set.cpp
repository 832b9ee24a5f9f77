// The endpoint's tools: the catalogue and call_tool_task over the application's host.
#include "agent_tools/agent_tool_set.hpp"

#include "agent_tools/tool_call.hpp"
#include "agent_tools/tool_catalogue.hpp"

namespace morvik::agent_tools {
namespace {

// Adapts the free functions of the catalogue and the tool calls to the endpoint's mcp::AgentTools
// interface, passing its one host to each call; the caller gets it as the interface type.
class ToolSet : public mcp::AgentTools {
public:
    explicit ToolSet(std::shared_ptr<const AgentHost> host) : host_(std::move(host)) {}
    nlohmann::json tool_descriptors() const override { return agent_tools::tool_descriptors(); }
    Result<nlohmann::json> call_tool_task(const std::string& name,
                                          const nlohmann::json& arguments) const override {
        return agent_tools::call_tool_task(*host_, name, arguments);
    }

private:
    // Shared ownership keeps the host alive for as long as the endpoint holds the tool set.
    std::shared_ptr<const AgentHost> host_;
};

}  // namespace

std::shared_ptr<const mcp::AgentTools> agent_tool_set(std::shared_ptr<const AgentHost> host) {
    return std::make_shared<ToolSet>(std::move(host));
}

}  // namespace morvik::agent_tools
