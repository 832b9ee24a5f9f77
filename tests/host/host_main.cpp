// morvik-test-host: the application's own set-up step and command handler without a window,
// served over loopback HTTP for browser tests and scripted end-to-end checks. Built with the
// tests, never installed.
//
//   morvik-test-host --data-dir D --token T [--dialogs accept,decline,...] [--pick-folder PATH]
//                    [--idle-timeout SECONDS] [--open-wait-ms MS]
//
// Prints "listening on http://127.0.0.1:{port}/" once it serves; stops on SIGINT or SIGTERM.
#include <fmt/format.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/app_data_folder.hpp"
#include "app/app_state.hpp"
#include "app/data_folder_lock.hpp"
#include "commands/dispatch/runtime.hpp"
#include "core/waiting_calls.hpp"
#include "event_hub.hpp"
#include "git/opening/libgit2_options.hpp"
#include "host_app.hpp"
#include "host_options.hpp"
#include "http_server.hpp"
#include "scripted_dialogs.hpp"
#include "startup/app_setup.hpp"
#include "startup/ignore_broken_pipes.hpp"
#include "startup/malloc_settings.hpp"
#include "startup/start_logging.hpp"
#include "startup/start_refusal.hpp"
#include "startup/stop_running_work.hpp"

namespace asio = boost::asio;
using namespace morvik;

int main(int argc, char** argv) {
    // Before any thread starts, as the desktop program does.
    startup::configure_malloc();
    startup::ignore_broken_pipes();
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = test_host::parse_host_options(args);
    if (!options) {
        fmt::print(stderr, "morvik-test-host: {}\n", options.error());
        return 2;
    }

    // As the desktop program holds it: before anything in the folder is read or written.
    std::optional<app::DataFolderLock> held;
    if (auto folder = app::app_data_folder()) {
        auto lock = app::lock_data_folder(*folder);
        if (!lock) {
            startup::tell_start_refused(lock.error(), nullptr);
            return startup::refused_start_exit_code;
        }
        held.emplace(std::move(*lock));
    }

    if (auto logging = startup::start_logging(); !logging) {
        fmt::print(stderr, "morvik-test-host: {}\n", logging.error());
        return 1;
    }
    git::set_libgit2_options();
    if (options->open_wait) set_longest_open_wait(*options->open_wait);

    // The loops come first so that they go last: the event hub's subscriptions hold channels of
    // the network loop, which must still be there when the hub drops them.
    asio::io_context network;
    asio::io_context main_loop;
    test_host::EventHub events;
    test_host::ScriptedDialogs dialogs{{options->confirmations.begin(), options->confirmations.end()},
                                       options->picked_folder};
    test_host::HostApp app{events, dialogs};
    // Declared last, so its tasks end before anything they reach goes away.
    commands::Runtime runtime;

    if (auto setup = startup::app_setup(app); !setup) {
        fmt::print(stderr, "Failed to setup app: {}\n", setup.error());
        return 1;
    }

    if (auto state = app.registry().find<app::AppState>()) {
        if (options->agent_wait) state->agent_job_waits.repository = *options->agent_wait;
        if (options->agent_adoption) state->agent_job_waits.adoption = *options->agent_adoption;
    }

    test_host::HttpServer server{
        network, main_loop, runtime, app, events, options->token, options->idle_timeout};
    auto port = server.listen();
    if (!port) {
        fmt::print(stderr, "morvik-test-host: {}\n", port.error());
        return 1;
    }
    fmt::print("listening on http://127.0.0.1:{}/\n", *port);
    std::fflush(stdout);

    std::jthread network_thread{[&] { network.run(); }};
    asio::signal_set stop_signals{main_loop, SIGINT, SIGTERM};
    stop_signals.async_wait([&](auto, int) { main_loop.stop(); });
    auto keep_running = asio::make_work_guard(main_loop);
    main_loop.run();
    // Jobs still report while they stop, so the network loop runs until they have.
    if (!startup::stop_running_work(app)) std::_Exit(0);
    // The jobs' last events reach the subscribers before the network loop ends.
    events.wait_until_sent(std::chrono::seconds{2});
    network.stop();
    return 0;
}
