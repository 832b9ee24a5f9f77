// Dispatch of the JSON-RPC methods and the answers' shapes.
#include "mcp/rpc.hpp"

#include <array>

#include "core/app_identity.hpp"

namespace morvik::mcp {

// Answers one parsed JSON-RPC request by building the whole reply as a JSON value and returning
// it. handle_rpc_request picks the branch by method name, the helpers shape the payload, and
// rpc_result or rpc_error wraps it with the request's id. A tool's failure travels inside a normal
// result, while a protocol mistake becomes an error object. Nothing is kept between requests, so
// no branch here depends on initialize having come first.
const char* const agent_instructions =
    "Morvik is the git client the user runs on this machine. Through it you reach the repositories the "
    "user allowed you to, organised as they are in their library (profile \u203a project \u203a repository), "
    "and you get, in one call, what would otherwise mean visiting every folder: which repositories are "
    "behind, have unpushed branches or uncommitted work. Git itself is still there for anything else. "
    "Each repository carries its own agent instructions (AGENTS.md, CLAUDE.md): read them as you would. "
    "Credential prompts are the user's to answer in Morvik, never yours.";

namespace {

using Json = nlohmann::json;

constexpr std::array<const char*, 3> protocol_versions = {"2025-06-18", "2025-03-26", "2024-11-05"};

std::string chosen_protocol_version(const Json& request) {
    const Json* asked = json_at(request, "/params/protocolVersion");
    if (asked && asked->is_string()) {
        for (const char* version : protocol_versions)
            if (*asked == version) return version;
    }
    // An absent, non-string or unlisted version gets the first entry, so the preferred one must
    // stay in front: asking for "2024-11-05" returns it, asking for "2023-01-01" returns
    // "2025-06-18".
    return protocol_versions[0];
}

Json initialize_result(const Json& request) {
    return Json{{"capabilities", {{"tools", Json::object()}}},
                {"instructions", agent_instructions},
                {"protocolVersion", chosen_protocol_version(request)},
                {"serverInfo", {{"name", "morvik"}, {"version", std::string(app_version)}}}};
}

Json call_tool(const Json& request, const AgentTools& tools) {
    // Const operator[] must not be given a missing key; handle_rpc_request has checked for "id"
    // before coming here.
    const Json& id = request["id"];
    const Json* name = json_at(request, "/params/name");
    if (!name || !name->is_string()) return rpc_error(id, -32602, "params.name is required");
    const Json* arguments = json_at(request, "/params/arguments");
    auto answer = tools.call_tool_task(name->get<std::string>(), arguments ? *arguments : Json::object());
    return rpc_result(id, tool_call_result(answer));
}

}  // namespace

const Json* json_at(const Json& value, const char* pointer) {
    const Json::json_pointer at(pointer);
    // contains goes first because at throws on a path that doesn't resolve. The pointer returned
    // reaches into value and is good only while value lives unchanged.
    return value.contains(at) ? &value.at(at) : nullptr;
}

Json rpc_error(const Json& id, std::int64_t code, const std::string& message) {
    return Json{{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

Json rpc_result(const Json& id, Json result) {
    return Json{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

Json tool_call_result(const Result<Json>& answer) {
    if (!answer)
        return Json{{"content", Json::array({{{"type", "text"}, {"text", answer.error()}}})},
                    {"isError", true}};
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would make
    // dump throw.
    const std::string text = answer->dump(2, ' ', false, Json::error_handler_t::replace);
    return Json{{"content", Json::array({{{"type", "text"}, {"text", text}}})},
                {"structuredContent", *answer}};
}

std::optional<Json> handle_rpc_request(const Json& request, const AgentTools& tools) {
    // A batch array isn't an object, so it gets no answer; an "id" of null counts as present and
    // does.
    if (!request.is_object() || !request.contains("id")) return std::nullopt;
    const Json& id = request["id"];
    const Json& method_value = request.contains("method") ? request["method"] : Json();
    const std::string method = method_value.is_string() ? method_value.get<std::string>() : "";
    if (method == "ping") return rpc_result(id, Json::object());
    if (method == "initialize") return rpc_result(id, initialize_result(request));
    if (method == "tools/list") return rpc_result(id, Json{{"tools", tools.tool_descriptors()}});
    if (method == "tools/call") return call_tool(request, tools);
    return rpc_error(id, -32601, "method not found: " + method);
}

}  // namespace morvik::mcp
