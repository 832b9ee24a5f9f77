// One agent's connection: the first exchange (hello, registration, welcome or refusal), then its
// JSON-RPC requests one after another, each on the blocking pool as that agent.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <map>
#include <nlohmann/json.hpp>

#include "core/json_nlohmann.hpp"
#include "core/json_reader.hpp"
#include "core/logging.hpp"
#include "core/nul_in_text.hpp"
#include "core/panic_hook.hpp"
#include "core/unicode_text.hpp"
#include "mcp/agent_server.hpp"
#include "mcp/current_agent.hpp"
#include "mcp/json_line.hpp"
#include "mcp/rpc.hpp"

namespace morvik::mcp {

namespace asio = boost::asio;
using Json = nlohmann::json;

namespace {

constexpr auto as_result = asio::as_tuple(asio::use_awaitable);
constexpr const char* log_target = "morvik_lib::mcp::server";
// Lines are read whole; a longer one ends the connection rather than the program's memory.
constexpr std::size_t max_line_bytes = 16 * 1024 * 1024;

// A text holding NUL is not readable: questions naming the agent would show it cut there.
std::optional<std::string> optional_text(const json::Value& value, bool& readable) {
    if (value.kind == json::Kind::String && !nul_in_text(value.text)) return value.text;
    if (!value.is_null()) readable = false;
    return std::nullopt;
}

// The hello's value: an object with "agent", "session" and "folder", or an array of the three in
// that order. Anything else, a key given twice or a value that is not text or null included,
// reads as a hello that says nothing.
Hello hello_from_value(const json::Value& value) {
    bool readable = true;
    Hello hello;
    if (value.is_object()) {
        std::map<std::string, const json::Value*> fields;
        for (const auto& member : value.members) {
            if (member.key != "agent" && member.key != "session" && member.key != "folder") continue;
            if (!fields.emplace(member.key, &member.value).second) return {};
        }
        auto take = [&](const char* key) {
            auto found = fields.find(key);
            return found == fields.end() ? std::nullopt : optional_text(*found->second, readable);
        };
        hello = Hello{.agent = take("agent"), .folder = take("folder"), .session = take("session")};
    } else if (value.kind == json::Kind::Array && value.items.size() == 3) {
        hello = Hello{.agent = optional_text(value.items[0], readable),
                      .folder = optional_text(value.items[2], readable),
                      .session = optional_text(value.items[1], readable)};
    } else {
        return {};
    }
    return readable ? hello : Hello{};
}

// The hello of a first line, or none when the line is not one.
std::optional<Hello> read_hello(std::string_view line) {
    auto value = json::parse_json(line);
    if (!value || !value->is_object()) return std::nullopt;
    const json::Value* hello = value->find("morvik-hello");
    if (!hello) return std::nullopt;
    return hello_from_value(*hello);
}

Json introduce_result(const Result<std::string>& named) {
    if (!named) return tool_call_result(fail(named.error()));
    const std::string message = "Morvik shows you as \u201c" + *named + "\u201d.";
    return Json{{"content", Json::array({{{"type", "text"}, {"text", message}}})},
                {"structuredContent", {{"message", message}}}};
}

// Logged here, out of the coroutine: g++ 12 cannot keep a format string in a coroutine frame.
std::string refusal_line(const std::string& reason) {
    log_info(log_target, "mcp: refused an agent: {}", reason);
    return json_line(Json{{"morvik-refused", reason}});
}

std::string welcome_line(std::uint64_t id) {
    return json_line(Json{{"morvik-welcome", id}});
}

bool is_string_at(const Json& request, const char* pointer, const char* text) {
    const Json* value = json_at(request, pointer);
    return value && value->is_string() && *value == text;
}

}  // namespace

class AgentConnection : public std::enable_shared_from_this<AgentConnection> {
public:
    AgentConnection(std::shared_ptr<AgentServer> server, AgentSocket socket)
        : server_(std::move(server)), socket_(std::move(socket)) {}

    AgentSocket& socket() { return socket_; }

    // On the connection's strand: nothing more is read or written.
    void abort_now() {
        aborted_ = true;
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

    asio::awaitable<void> run() {
        auto first = co_await read_line();
        if (!first) co_return;
        auto hello = read_hello(*first);
        std::optional<std::string> held_back;
        if (!hello) held_back = std::move(*first);

        auto registered = register_unless_stopped(hello.value_or(Hello{}));
        if (!registered) co_return;
        if (!*registered) {
            co_await write_line(refusal_line(registered->error()));
            co_return;
        }
        const std::uint64_t id = **registered;
        auto& registry = *server_->services.registry;
        if (hello && !co_await write_line(welcome_line(id))) {
            remove_agent(registry, id);
            co_return;
        }
        // Attached before the window hears of the agent, so disconnecting it always ends this task.
        if (aborted_ || !attach_agent_task(registry, id, task_handle())) {
            remove_agent(registry, id);
            co_return;
        }
        server_->services.agents_changed();
        co_await serve(id, std::move(held_back));
    }

private:
    class Task : public AgentTask {
    public:
        Task(std::weak_ptr<AgentConnection> connection, std::shared_ptr<RuntimeLiveness> runtime)
            : connection_(std::move(connection)), runtime_(std::move(runtime)) {}
        void abort() override { abort_agent_connection(connection_, *runtime_); }

    private:
        std::weak_ptr<AgentConnection> connection_;
        std::shared_ptr<RuntimeLiveness> runtime_;
    };

    AgentTaskHandle task_handle() { return std::make_shared<Task>(weak_from_this(), server_->runtime); }

    // None once the endpoint is stopping: a stopped endpoint registers nobody, so no record
    // outlives its disconnect_all_agents.
    std::optional<Result<std::uint64_t>> register_unless_stopped(Hello hello) {
        std::lock_guard lock{server_->mutex};
        if (server_->stopped || aborted_) return std::nullopt;
        return register_agent(*server_->services.registry, std::move(hello));
    }

    asio::awaitable<void> serve(std::uint64_t id, std::optional<std::string> held_back) {
        for (;;) {
            std::optional<std::string> line;
            if (held_back)
                line = std::exchange(held_back, std::nullopt);
            else
                line = co_await read_line();
            if (!line || aborted_) break;
            if (trim(*line).empty()) continue;
            auto answer = co_await answer_line(id, *line);
            // Disconnected meanwhile: the answer is discarded.
            if (aborted_) co_return;
            if (answer && !co_await write_line(json_line(*answer))) break;
        }
        if (aborted_) co_return;
        remove_agent(*server_->services.registry, id);
        server_->services.agents_changed();
    }

    asio::awaitable<std::optional<Json>> answer_line(std::uint64_t id, const std::string& line) {
        // Our reader's depth limit: nlohmann copies values recursively, and a line nested deeply
        // enough overflows the stack of the thread that copies it.
        auto parsed = json::parse_nlohmann(line);
        if (!parsed) co_return rpc_error(nullptr, -32700, "parse error");
        Json request = std::move(*parsed);
        auto& registry = *server_->services.registry;
        const bool is_initialize = is_string_at(request, "/method", "initialize");
        const bool is_introduce = is_string_at(request, "/params/name", "introduce");
        std::optional<Json> answer;
        if (is_initialize) {
            const Json* client = json_at(request, "/params/clientInfo");
            if (client && client->is_object()) {
                const Json* name = client->contains("title")  ? &(*client)["title"]
                                   : client->contains("name") ? &(*client)["name"]
                                                              : nullptr;
                if (name && name->is_string()) set_agent_client(registry, id, name->get<std::string>());
            }
        }
        if (is_introduce && is_string_at(request, "/method", "tools/call")) {
            const Json* name = json_at(request, "/params/arguments/name");
            auto named =
                set_agent_label(registry, id, name && name->is_string() ? name->get<std::string>() : "");
            if (request.is_object() && request.contains("id"))
                answer = rpc_result(request["id"], introduce_result(named));
        } else {
            answer = co_await run_request(id, std::move(request));
        }
        if (is_initialize || is_introduce) server_->services.agents_changed();
        co_return answer;
    }

    // On the blocking pool with the agent as the thread's current agent; none after a panic.
    asio::awaitable<std::optional<Json>> run_request(std::uint64_t id, Json request) {
        auto& registry = *server_->services.registry;
        auto job = [request = std::move(request), label = agent_label(registry, id).value_or("agent"), id,
                    session = agent_session(registry, id),
                    tools = server_->services.tools]() -> asio::awaitable<std::optional<Json>> {
            set_current_agent(label, id, session);
            std::optional<Json> answer;
            try {
                answer = handle_rpc_request(request, *tools);
            } catch (...) {
                log_panic(std::current_exception());
            }
            clear_current_agent();
            co_return answer;
        };
        co_return co_await asio::co_spawn(server_->services.blocking, std::move(job), asio::use_awaitable);
    }

    // A line without its line feed (and a carriage return before it); what follows the last line
    // feed counts as one more line. None at the end, after a failed read, or for text that is not
    // UTF-8.
    asio::awaitable<std::optional<std::string>> read_line() {
        if (at_end_) co_return std::nullopt;
        auto [error, size] = co_await asio::async_read_until(
            socket_, asio::dynamic_buffer(buffer_, max_line_bytes), '\n', as_result);
        std::string line;
        if (error) {
            if (error != asio::error::eof || buffer_.empty()) co_return std::nullopt;
            line = std::exchange(buffer_, {});
            at_end_ = true;
        } else {
            line = buffer_.substr(0, size - 1);
            buffer_.erase(0, size);
            if (!line.empty() && line.back() == '\r') line.pop_back();
        }
        if (!is_valid_utf8(line)) co_return std::nullopt;
        co_return line;
    }

    asio::awaitable<bool> write_line(std::string line) {
        auto [error, written] = co_await asio::async_write(socket_, asio::buffer(line), as_result);
        co_return !error && written == line.size();
    }

    std::shared_ptr<AgentServer> server_;
    AgentSocket socket_;
    std::string buffer_;
    bool at_end_ = false;
    bool aborted_ = false;  // read and written on the connection's strand only
};

void abort_agent_connection(const std::weak_ptr<AgentConnection>& connection, RuntimeLiveness& runtime) {
    runtime.while_alive([&] {
        if (auto alive = connection.lock())
            asio::post(alive->socket().get_executor(), [alive] { alive->abort_now(); });
    });
}

asio::awaitable<void> serve_agent_connection(std::shared_ptr<AgentServer> server, AgentSocket socket) {
    auto connection = std::make_shared<AgentConnection>(server, std::move(socket));
    {
        std::lock_guard lock{server->mutex};
        if (server->stopped) co_return;
        std::erase_if(server->connections, [](const auto& c) { return c.expired(); });
        server->connections.push_back(connection);
    }
    co_await connection->run();
}

}  // namespace morvik::mcp
