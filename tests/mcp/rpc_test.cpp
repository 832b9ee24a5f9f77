#include "mcp/rpc.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "mcp/json_line.hpp"

using namespace morvik;
using namespace morvik::mcp;
using Json = nlohmann::json;

namespace {

// One tool that answers an object, and one that fails.
class TwoTools : public AgentTools {
public:
    Json tool_descriptors() const override { return Json::array({{{"name", "echo"}}}); }
    // Echoing the arguments back shows what the handler passed on: a call without arguments
    // arrives here as an empty object, not as null.
    Result<Json> call_tool_task(const std::string& name, const Json& arguments) const override {
        if (name == "echo") return Json{{"got", arguments}};
        return fail("no tool named " + name);
    }
};

// "(none)" marks a request that gets no answer: one without an id, or a batch array. An id that is
// null still counts as an id and is answered.
std::string answer(const std::string& request) {
    auto answered = handle_rpc_request(Json::parse(request), TwoTools{});
    return answered ? json_line(*answered) : "(none)";
}

TEST(Rpc, AnswersEachMethodInTheProtocolsShape) {
    const struct {
        std::string request, answer;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}\n"},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "(none)"},
        {R"({"id":null,"method":"ping"})", "{\"id\":null,\"jsonrpc\":\"2.0\",\"result\":{}}\n"},
        {R"({"id":{"a":["b"]},"method":"ping"})",
         "{\"id\":{\"a\":[\"b\"]},\"jsonrpc\":\"2.0\",\"result\":{}}\n"},
        {R"([{"id":1,"method":"ping"}])", "(none)"},
        {R"({"id":"x","method":"Ping"})",
         "{\"error\":{\"code\":-32601,\"message\":\"method not found: "
         "Ping\"},\"id\":\"x\",\"jsonrpc\":\"2.0\"}\n"},
        {R"({"id":2,"method":5})",
         "{\"error\":{\"code\":-32601,\"message\":\"method not found: \"},\"id\":2,\"jsonrpc\":\"2.0\"}\n"},
        {R"({"id":3,"method":"tools/list"})",
         "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[{\"name\":\"echo\"}]}}\n"},
        {R"({"id":4,"method":"tools/call","params":{"name":7}})",
         "{\"error\":{\"code\":-32602,\"message\":\"params.name is "
         "required\"},\"id\":4,\"jsonrpc\":\"2.0\"}\n"},
        {R"({"id":5,"method":"tools/call","params":[1]})",
         "{\"error\":{\"code\":-32602,\"message\":\"params.name is "
         "required\"},\"id\":5,\"jsonrpc\":\"2.0\"}\n"},
        {R"({"id":6,"method":"tools/call","params":{"name":"echo"}})",
         "{\"id\":6,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\n  \\\"got\\\": "
         "{}\\n}\",\"type\":"
         "\"text\"}],\"structuredContent\":{\"got\":{}}}}\n"},
        {R"({"id":7,"method":"tools/call","params":{"name":"Echo","arguments":[]}})",
         "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"no tool named "
         "Echo\",\"type\":\"text\"}],"
         "\"isError\":true}}\n"},
    };
    // An unknown method or a missing tool name gives a JSON-RPC error, but a tool that fails gives
    // an ordinary result with isError set. Whole lines are compared, and nlohmann::json sorts
    // object keys, so "error" comes before "id" and "id" before "result".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(answer(c.request), c.answer);
    }
}

TEST(Rpc, InitializeChoosesAKnownProtocolVersionAndGivesTheInstructions) {
    const struct {
        std::string params, version;
    } cases[] = {
        {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {R"({"protocolVersion":"2026-01-01"})", "2025-06-18"},
        {R"({"protocolVersion":20250326})", "2025-06-18"},
        {"null", "2025-06-18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        // The params text is pasted in unquoted, so the "null" case sends a JSON null, not a
        // string.
        auto answered = handle_rpc_request(
            Json::parse(R"({"id":1,"method":"initialize","params":)" + c.params + "}"), TwoTools{});
        ASSERT_TRUE(answered);
        const Json& result = (*answered)["result"];
        // A known version is echoed; an unknown one, a number or no params at all falls back to
        // 2025-06-18.
        EXPECT_EQ(result["protocolVersion"], c.version);
        EXPECT_EQ(result["capabilities"], Json::parse(R"({"tools":{}})"));
        EXPECT_EQ(result["serverInfo"], Json::parse(R"({"name":"morvik","version":"0.2.0"})"));
        EXPECT_EQ(result["instructions"], agent_instructions);
    }
    // Counts bytes without the closing zero, so any edit that changes the length of the
    // instructions must change this number too.
    EXPECT_EQ(std::strlen(agent_instructions), 557u);
}

}  // namespace
