// Clipboard text through GTK.
#include "shell/desktop_clipboard.hpp"

#include <gtk/gtk.h>

namespace morvik::shell {

Status DesktopClipboard::write_text(const std::string& text) {
    ::GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return fail("the clipboard is not available");
    // GTK hands the text to a clipboard manager itself when the program ends.
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
}

}  // namespace morvik::shell
