// The page's alert and confirm boxes as GTK message dialogs, answered asynchronously.
#include "shell/script_dialogs.hpp"

#include <webkit2/webkit2.h>

namespace morvik::shell {

namespace {

// Shows a page's alert or confirm in a modal GTK box and settles it later, when the box emits its
// response. The WebKit dialog travels as the signal's user data, kept alive by the reference
// show_script_dialog takes and given back here after the close. A confirm's answer has to be set
// before that close, which lets the page go on; any response but OK, such as Escape, counts as no.
void on_response(GtkDialog* box, gint response, gpointer dialog_pointer) {
    auto* dialog = static_cast<WebKitScriptDialog*>(dialog_pointer);
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
    gtk_widget_destroy(GTK_WIDGET(box));
}

}  // namespace

bool show_script_dialog(WebKitScriptDialog* dialog, GtkWindow* parent, const std::string& title) {
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return false;
    const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
    // The message goes through "%s" because this argument is a printf format: a page text such as
    // "100% sure" must not be read as one.
    GtkWidget* box = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
        webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    webkit_script_dialog_ref(dialog);
    g_signal_connect(box, "response", G_CALLBACK(on_response), dialog);
    gtk_widget_show(box);
    return true;
}

}  // namespace morvik::shell
