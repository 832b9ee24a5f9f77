// What the shell's windows share: the context, the FIFO into the main loop, the page's
// subscriptions, the facilities and the command handler. Owned by the shell for its whole run.
#pragma once

#include <functional>

#include "app/app_handle.hpp"
#include "commands/dispatch/command_call.hpp"
#include "shell/app_context.hpp"
#include "shell/clipboard.hpp"
#include "shell/desktop_dialogs.hpp"
#include "shell/event_subscriptions.hpp"
#include "shell/main_thread_queue.hpp"
#include "shell/opener.hpp"

namespace morvik::shell {

// Takes every call of a program command; answers through the call's responder.
using CommandHandler = std::function<void(commands::CommandCall call)>;

struct ShellServices {
    const AppContext& context;
    MainThreadQueue& queue;
    EventSubscriptions& subscriptions;
    DesktopDialogs& dialogs;
    Opener& opener;
    Clipboard& clipboard;
    app::AppHandle& app;
    const CommandHandler& handler;
};

// The log target of the window shell's own lines.
inline constexpr std::string_view shell_log_target = "morvik_lib::shell";

}  // namespace morvik::shell
