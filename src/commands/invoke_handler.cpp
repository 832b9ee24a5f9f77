// Dispatch of command calls: the name match, the two paths, and the boundary that turns a
// fault escaping a body into an error reply.
#include "commands/invoke_handler.hpp"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "commands/command_table.hpp"
#include "core/panic_hook.hpp"

namespace morvik::commands {

namespace {

// Logs the fault first, then puts the logged text into the failure reply, so the log and the
// caller show the same message.
Reply fault_reply(const Command& command, std::exception_ptr fault) {
    std::string message = log_panic(fault);
    return failure_reply(fmt::format("command {} failed unexpectedly: {}", command.name, message));
}

// The argument record as a record parsed in memory: what the reader sees in every call,
// whichever host delivered it.
void drop_positions(CommandCall& call) {
    // Only a body that holds a JSON value with a known start position is rebuilt; other bodies
    // stay as they came.
    if (auto* record = std::get_if<json::Value>(&call.body); record && record->start.known())
        *record = json::without_positions(*record);
}

// Serves the pool and the direct path. Dropping positions lies inside the try, so a fault there
// also becomes a reply.
Reply run_guarded(const Command& command, CommandCall& call) {
    try {
        drop_positions(call);
        return reply_of(command.run(call));
    } catch (...) {
        return fault_reply(command, std::current_exception());
    }
}

// The call is taken by value so that it lives in the coroutine frame across suspensions. The
// command is only referenced and must outlive the coroutine.
boost::asio::awaitable<void> command_future(const Command& command, CommandCall call) {
    Reply reply;
    std::exception_ptr fault;
    try {
        drop_positions(call);
        // A command on the async path without an async body runs its plain body inside the
        // coroutine.
        if (command.run_async)
            reply = reply_of(co_await command.run_async(call));
        else
            reply = reply_of(command.run(call));
    } catch (...) {
        fault = std::current_exception();
    }
    // Reached after success and fault alike, so a single reply call below serves both outcomes.
    if (fault) reply = fault_reply(command, fault);
    call.responder->reply(std::move(reply));
}

}  // namespace

Reply command_not_found(const std::string& name) {
    return failure_reply(fmt::format("Command {} not found", name));
}

// The pool flag is tested first: a command that has it and is also marked Async goes to the pool
// and runs its plain body.
void run_command(const Command& command, CommandCall call, Runtime& runtime) {
    if (command.on_blocking_pool) {
        // Owns the call but refers to the command, and is mutable because running the command may
        // rewrite the call's body.
        auto on_pool = [&command, call = std::move(call)]() mutable {
            auto reply = run_guarded(command, call);
            call.responder->reply(std::move(reply));
        };
        boost::asio::post(runtime.blocking_pool(), std::move(on_pool));
        return;
    }
    if (command.path == Path::Async) {
        boost::asio::co_spawn(runtime.executor(), command_future(command, std::move(call)),
                              boost::asio::detached);
        return;
    }
    // What remains runs on the caller's thread and is answered before this function returns.
    call.responder->reply(run_guarded(command, call));
}

// Yes means that the name matched, not that the command succeeded or has finished; its outcome
// goes through the responder.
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
