// The single entry of every command call from the front end.
#pragma once

#include "commands/dispatch/command.hpp"
#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/runtime.hpp"

namespace morvik::commands {

enum class Handled { Yes, No };

// Matches the call's name against the table. A synchronous command decodes, runs and replies
// before this returns; an asynchronous one is moved whole into a task on the runtime and this
// returns at once, before any argument is looked at; both answer Handled::Yes. An unknown name
// is answered "Command {name} not found" through the call's responder and gives Handled::No, so
// the caller never replies itself.
//
// A fault (an exception) that escapes a body is reported as a panic and answered with an error
// text; a lock held meanwhile is left poisoned. It never ends the program or its loop.
Handled invoke_handler(CommandCall call, Runtime& runtime);

// The same steps for a row already found: the row's path, decoding, the body and the reply.
void run_command(const Command& command, CommandCall call, Runtime& runtime);

// The reply of a call to a name that is not in the table.
Reply command_not_found(const std::string& name);

}  // namespace morvik::commands
