// The native dialogs a command may need the user's answer from: a confirmation and the folder
// picker; and a message the user must see. The window shell shows them on the main thread; the
// headless test host answers them from the script it was started with. Header only.
#pragma once

#include <optional>
#include <string>

namespace morvik::app {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message dialog with the title, the message, a confirming button with this label and
    // "Cancel"; true only when the confirming button is chosen. Blocks the asking thread until the
    // user answers, so it is never called on the main thread.
    virtual bool confirm(const std::string& title, const std::string& message,
                         const std::string& confirm_label) = 0;
    // The folder picker with no title, starting folder or filter of its own: the chosen folder
    // as a path or a "file" URL, none when cancelled. Blocks like confirm.
    virtual std::optional<std::string> pick_folder() = 0;
    // A message dialog with the title, the message and one "Close" button, for a failure the
    // user must see; returns when it is closed. Blocks like confirm.
    virtual void tell(const std::string& title, const std::string& message) = 0;
};

}  // namespace morvik::app
