// The window shell on GTK 3 and WebKitGTK: built with its facilities, given the command handler
// and the setup step, then run with the application context until its window closes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/app_handle.hpp"
#include "shell/app_context.hpp"
#include "shell/clipboard.hpp"
#include "shell/desktop_dialogs.hpp"
#include "shell/opener.hpp"
#include "shell/shell_services.hpp"

namespace morvik::shell {

// The facilities, in the order they are built: native dialogs, the opener, clipboard writing.
// Logging is configured before them.
struct Facilities {
    std::unique_ptr<DesktopDialogs> dialogs;
    std::unique_ptr<Opener> opener;
    std::unique_ptr<Clipboard> clipboard;
};

// The desktop's own facilities.
Facilities desktop_facilities();

using SetupStep = std::function<Status(app::AppHandle& app)>;
// The data folder found from scratch, for the application handle.
using DataFolderLookup = std::function<Result<std::filesystem::path>()>;

class Shell {
public:
    Shell(Facilities facilities, DataFolderLookup data_folder);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Every program command the page calls goes to this handler.
    void set_invoke_handler(CommandHandler handler);
    // Runs once when the shell starts the application, before any window exists.
    void set_setup(SetupStep setup);

    // Starts GTK, runs the setup step, then the main loop until the window closes. Errors:
    // "cannot open the display". A failed setup step is a fault: it throws
    // "Failed to setup app: {error}". The application handle and the state registered with it
    // live until the shell goes, so that tasks still running may reach them.
    Status run(AppContext context);

private:
    class App;
    Facilities facilities_;
    DataFolderLookup data_folder_;
    CommandHandler handler_;
    SetupStep setup_;
    std::unique_ptr<App> app_;
};

}  // namespace morvik::shell
