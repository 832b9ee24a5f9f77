// The application handle that command bodies are given: it emits events, reaches the window
// shell's services (dialogs, the data folder) and the state registered at setup. The desktop
// window shell and the headless test host each provide one. Header only.
#pragma once

#include <filesystem>

#include "app/dialogs.hpp"
#include "app/event_sink.hpp"
#include "app/state_registry.hpp"
#include "app/window_shell.hpp"
#include "core/result.hpp"

namespace morvik::app {

class AppHandle : public EventSink {
public:
    virtual Dialogs& dialogs() = 0;
    virtual StateRegistry& registry() = 0;
    // The data folder found from scratch (app_data_folder): the --data-dir folder, else the
    // per-user folder, created when missing. Errors: "no app data directory: {cause}", "could not
    // create {folder}: {cause}".
    virtual Result<std::filesystem::path> data_folder() = 0;
    // The window shell that makes the application's windows; none in the headless test host.
    virtual WindowShell* window_shell() { return nullptr; }
};

}  // namespace morvik::app
