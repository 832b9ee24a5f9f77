// The page's alert and confirm boxes as native GTK message dialogs.
#pragma once

#include <string>

typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _GtkWindow GtkWindow;

namespace morvik::shell {

// Shows an alert or confirm box without blocking the main loop, answers the page when the user
// does, and answers true; false for the other kinds, which keep the web view's own.
bool show_script_dialog(WebKitScriptDialog* dialog, GtkWindow* parent, const std::string& title);

}  // namespace morvik::shell
