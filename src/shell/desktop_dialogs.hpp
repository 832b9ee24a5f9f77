// The native dialogs of command bodies: GTK message dialogs and the folder picker. They are shown
// on the main thread; a body on another thread waits for the answer, a body on the main thread
// shows the dialog itself and never waits for the main thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/dialogs.hpp"

typedef struct _GtkWindow GtkWindow;

namespace morvik::shell {

class DesktopDialogs final : public app::Dialogs {
public:
    DesktopDialogs();
    bool confirm(const std::string& title, const std::string& message,
                 const std::string& confirm_label) override;
    std::optional<std::string> pick_folder() override;
    void tell(const std::string& title, const std::string& message) override;

    // The window the dialogs belong to; set on the main thread.
    void set_parent(GtkWindow* parent);
    // Answers every waiting dialog as cancelled, and every later one at once (the loop ended).
    void shut_down();

private:
    struct Request;
    struct Shared;
    using Show = std::function<std::optional<std::string>(GtkWindow* parent)>;
    std::optional<std::string> ask(Show show);
    static int show_request(void* request);

    std::thread::id main_thread_;
    // Shared with the requests, which may outlive these dialogs in the main loop's queue.
    std::shared_ptr<Shared> shared_;
};

// The dialogs of a start-up that stops before the shell runs: none when no display opens.
std::unique_ptr<DesktopDialogs> dialogs_before_the_window();

}  // namespace morvik::shell
