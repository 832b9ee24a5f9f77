// Dispatch of command calls: the name match, the two paths, and the boundary that turns a
// fault escaping a body into an error reply.
#include "commands/table/invoke_handler.hpp"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "commands/table/command_table.hpp"
#include "core/json_writer.hpp"
#include "core/panic_hook.hpp"
#include "core/waiting_calls.hpp"
#include "jobs/claim_key.hpp"

namespace morvik::commands {

namespace {

Reply fault_reply(const Command& command, std::exception_ptr fault) {
    std::string message = log_panic(fault);
    return failure_reply(fmt::format("command {} failed unexpectedly: {}", command.name, message));
}

// The argument record as a record parsed in memory: what the reader sees in every call,
// whichever host delivered it.
void drop_positions(CommandCall& call) {
    if (auto* record = std::get_if<json::Value>(&call.body); record && record->start.known())
        *record = json::without_positions(*record);
}

Reply run_guarded(const Command& command, CommandCall& call) {
    WatchedThread watched;
    try {
        drop_positions(call);
        return reply_of(command.run(call));
    } catch (...) {
        return fault_reply(command, std::current_exception());
    }
}

// The repository a call works on, as its claim is keyed: the record's "path" text.
std::optional<std::string> repository_of(const CommandCall& call) {
    const auto* record = std::get_if<json::Value>(&call.body);
    const json::Value* path = record ? record->find("path") : nullptr;
    if (!path || path->kind != json::Kind::String || path->text.empty()) return std::nullopt;
    return jobs::claim_keys(path->text).repository;
}

// What a read that newer ones replace asks for: the commit under the pointer, or the filter.
std::string asked_by(const CommandCall& call, ReadKind kind) {
    const auto* record = std::get_if<json::Value>(&call.body);
    const json::Value* asked =
        record ? record->find(kind == ReadKind::CommitContext ? "id" : "filter") : nullptr;
    return asked ? json::write_json(*asked, json::Layout::Compact) : "null";
}

// The place of a call in its repository's bound; none for a background read given up first.
boost::asio::awaitable<std::optional<RepositoryGate::Pass>> enter_gate(const Command& command,
                                                                       std::string repository,
                                                                       const SupersededReads::Ticket* ticket,
                                                                       Runtime& runtime) {
    if (command.lane == GateLane::Background && ticket)
        co_return co_await runtime.repository_gate().enter_background(std::move(repository), ticket->stop());
    co_return co_await runtime.repository_gate().enter(std::move(repository));
}

// A plain body blocks its thread for as long as it reads or writes: on the blocking pool, within
// its repository's bound, so that neither the runtime's workers nor the pool can all wait on
// one repository.
boost::asio::awaitable<void> command_future(const Command& command, CommandCall call, Runtime& runtime) {
    Reply reply;
    std::exception_ptr fault;
    try {
        drop_positions(call);
        auto repository = repository_of(call);
        std::optional<SupersededReads::Ticket> ticket;
        if (repository && command.given_up_by_newer) {
            ticket.emplace(runtime.superseded_reads().begin(*repository, *command.given_up_by_newer,
                                                            asked_by(call, *command.given_up_by_newer)));
            call.stop = ticket->stop().get_token();
        }
        std::optional<RepositoryGate::Pass> place;
        bool given_up = false;
        if (repository && command.lane != GateLane::None) {
            auto entered =
                co_await enter_gate(command, std::move(*repository), ticket ? &*ticket : nullptr, runtime);
            if (entered) place.emplace(std::move(*entered));
            given_up = !entered;
        }
        if (given_up) {
            reply = failure_reply(given_up_text);
        } else if (command.run_async) {
            reply = reply_of(co_await command.run_async(call));
        } else {
            auto body = [&command, &call] { return reply_of(command.run(call)); };
            reply = co_await run_blocking(std::move(body));
        }
    } catch (...) {
        fault = std::current_exception();
    }
    if (fault) reply = fault_reply(command, fault);
    call.responder->reply(std::move(reply));
}

}  // namespace

Reply command_not_found(const std::string& name) {
    return failure_reply(fmt::format("Command {} not found", name));
}

void run_command(const Command& command, CommandCall call, Runtime& runtime) {
    if (command.path == Path::Async) {
        boost::asio::co_spawn(runtime.executor(), command_future(command, std::move(call), runtime),
                              boost::asio::detached);
        return;
    }
    call.responder->reply(run_guarded(command, call));
}

Handled invoke_handler(CommandCall call, Runtime& runtime) {
    const Command* command = find_command(call.name);
    if (!command) {
        call.responder->reply(command_not_found(call.name));
        return Handled::No;
    }
    run_command(*command, std::move(call), runtime);
    return Handled::Yes;
}

}  // namespace morvik::commands
