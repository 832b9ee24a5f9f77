// The desktop application: libgit2's options, the window shell with its facilities, the command
// handler and the setup step, the context built on a thread of its own, then the event loop.
#include "startup/run.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/app_data_folder.hpp"
#include "app/data_folder_lock.hpp"
#include "commands/dispatch/runtime.hpp"
#include "commands/table/invoke_handler.hpp"
#include "core/logging.hpp"
#include "core/panic_hook.hpp"
#include "git/opening/libgit2_options.hpp"
#include "gitconfig/program_home.hpp"
#include "shell/shell.hpp"
#include "startup/app_setup.hpp"
#include "startup/context_thread.hpp"
#include "startup/malloc_settings.hpp"
#include "startup/start_logging.hpp"
#include "startup/start_refusal.hpp"
#include "startup/stop_running_work.hpp"

namespace morvik::startup {

namespace {

// A fatal end of start-up: the line on standard error and the exit code of a fault.
constexpr int fault_exit_code = 101;

int stop(const std::string& line) {
    fmt::print(stderr, "{}\n", line);
    std::fflush(stderr);
    return fault_exit_code;
}

}  // namespace

int run() {
    configure_malloc();
    // libgit2 1.5.1 reads the SSH known-hosts file under $HOME, so HOME becomes git/home in the
    // data folder, before any thread starts. GLib keeps the first home it is asked for: the user's.
    g_get_home_dir();
    // Held until the process ends, taken before anything in the folder is read or written.
    std::optional<app::DataFolderLock> held;
    if (auto folder = app::app_data_folder()) {
        auto lock = app::lock_data_folder(*folder);
        if (!lock) {
            tell_start_refused(lock.error(), shell::dialogs_before_the_window().get());
            return refused_start_exit_code;
        }
        held.emplace(std::move(*lock));
        if (auto home = gitconfig::use_program_home(*folder); !home)
            return stop(fmt::format("error while running the application: {}", home.error()));
    }
    git::set_libgit2_options();
    if (auto logging = start_logging(); !logging)
        return stop(fmt::format("error while running the application: {}", logging.error()));

    // Declared before the runtime, so that tasks still running at the end reach a live shell.
    shell::Shell shell{shell::desktop_facilities(), app::app_data_folder};
    commands::Runtime runtime;
    shell.set_invoke_handler(
        [&runtime](commands::CommandCall call) { commands::invoke_handler(std::move(call), runtime); });
    app::AppHandle* started = nullptr;  // the application the setup step ran for, to stop its work
    shell.set_setup([&started](app::AppHandle& app) {
        started = &app;
        return app_setup(app);
    });

    auto context = generate_context_on_thread(shell::generate_context);
    if (!context) return stop(context.error());

    try {
        auto ran = shell.run(std::move(*context));
        // The window has closed: running jobs are cancelled and waited for before their state goes.
        if (started && !startup::stop_running_work(*started)) std::_Exit(ran ? 0 : fault_exit_code);
        if (!ran) return stop(fmt::format("error while running the application: {}", ran.error()));
    } catch (...) {
        // A failed setup step, or a fault on the main loop: logged as a panic, then the end.
        if (started && !startup::stop_running_work(*started)) std::_Exit(fault_exit_code);
        return stop(log_panic(std::current_exception()));
    }
    return 0;
}

}  // namespace morvik::startup
