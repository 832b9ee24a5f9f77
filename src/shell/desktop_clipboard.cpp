#include "shell/desktop_clipboard.hpp"

#include <gtk/gtk.h>

namespace morvik::shell {

Status DesktopClipboard::write_text(const std::string& text) {
    ::GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return fail("the clipboard is not available");
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // Kept after the program ends, where the desktop has a clipboard manager.
    gtk_clipboard_store(clipboard);
    return {};
}

}  // namespace morvik::shell
