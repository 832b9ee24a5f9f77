// GTK dialogs for command bodies, shown on the main thread.
#include "shell/desktop_dialogs.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <future>
#include <vector>

namespace morvik::shell {

// Guards the hand-over between asking threads and the main loop. Each waiting request points back
// here, a cycle that ask breaks by erasing its request.
struct DesktopDialogs::Shared {
    std::mutex mutex;
    GtkWindow* parent = nullptr;
    bool shut_down = false;
    std::vector<std::shared_ptr<Request>> waiting;
};

struct DesktopDialogs::Request {
    std::shared_ptr<Shared> shared;
    Show show;
    std::promise<std::optional<std::string>> promise;
    std::once_flag answered;

    // Both show_request and shut_down may answer the same request, when the loop ends while its
    // dialog is open. The first answer counts; a second set_value on the promise would throw.
    void answer(std::optional<std::string> value) {
        std::call_once(answered, [&] { promise.set_value(std::move(value)); });
    }
};

namespace {

std::optional<std::string> run_confirmation(GtkWindow* parent, const std::string& title,
                                            const std::string& message, const std::string& confirm_label) {
    // The message goes in through "%s", so a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL, confirm_label.c_str(),
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // The text is a mere marker, since confirm checks just that a value exists. Cancel and closing
    // the window both give nullopt.
    if (response == GTK_RESPONSE_ACCEPT) return "accepted";
    return std::nullopt;
}

void run_message(GtkWindow* parent, const std::string& title, const std::string& message) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                               "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// A local folder answers its path; one the file system layer reaches otherwise, its URL.
std::optional<std::string> run_folder_picker(GtkWindow* parent) {
    GtkFileChooserNative* picker =
        gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    std::optional<std::string> chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(picker)) == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(picker);
        // Null for a folder without a local path, hence the URL as second choice. The text is
        // GLib's to free, and g_free accepts null.
        char* text = gtk_file_chooser_get_filename(chooser);
        if (!text) text = gtk_file_chooser_get_uri(chooser);
        if (text) chosen = text;
        g_free(text);
    }
    g_object_unref(picker);
    return chosen;
}

}  // namespace

DesktopDialogs::DesktopDialogs()
    : main_thread_(std::this_thread::get_id()), shared_(std::make_shared<Shared>()) {}

void DesktopDialogs::set_parent(GtkWindow* parent) {
    std::lock_guard lock{shared_->mutex};
    shared_->parent = parent;
}

bool DesktopDialogs::confirm(const std::string& title, const std::string& message,
                             const std::string& confirm_label) {
    // Captures copies, because shut_down can release the asking thread while the main thread is
    // still inside the dialog.
    return ask([=](GtkWindow* parent) { return run_confirmation(parent, title, message, confirm_label); })
        .has_value();
}

std::optional<std::string> DesktopDialogs::pick_folder() {
    return ask(run_folder_picker);
}

void DesktopDialogs::tell(const std::string& title, const std::string& message) {
    (void)ask([=](GtkWindow* parent) {
        run_message(parent, title, message);
        return std::optional<std::string>{};
    });
}

std::optional<std::string> DesktopDialogs::ask(Show show) {
    // Waiting here would block the very loop that has to show the dialog.
    if (std::this_thread::get_id() == main_thread_) return show(shared_->parent);
    auto request = std::make_shared<Request>(shared_, std::move(show));
    auto answer = request->promise.get_future();
    {
        std::lock_guard lock{shared_->mutex};
        // Checked under the lock that shut_down holds, so a request is either refused here or
        // already in the list that shut_down answers; none is left waiting forever.
        if (shared_->shut_down) return std::nullopt;
        shared_->waiting.push_back(request);
    }
    // Always a source of the main loop: g_main_context_invoke would run the dialog right here on
    // this thread whenever the loop happens not to hold its context.
    g_idle_add_full(G_PRIORITY_DEFAULT, &DesktopDialogs::show_request, new std::shared_ptr<Request>(request),
                    nullptr);
    auto value = answer.get();
    // shut_down keeps this lock while it walks the list, so a thread it has just woken cannot
    // erase from the list during the walk.
    std::lock_guard lock{shared_->mutex};
    std::erase(shared_->waiting, request);
    return value;
}

int DesktopDialogs::show_request(void* raw) {
    // Takes over the heap-allocated pointer made in ask; the source has no destroy function and
    // runs once, so it is freed here.
    std::unique_ptr<std::shared_ptr<Request>> request{static_cast<std::shared_ptr<Request>*>(raw)};
    auto& r = **request;
    GtkWindow* parent = nullptr;
    {
        // The lock ends before the dialog opens. The dialog runs a nested main loop, and holding
        // the mutex would block other askers and shut_down until it closed.
        std::lock_guard lock{r.shared->mutex};
        if (r.shared->shut_down) return G_SOURCE_REMOVE;  // answered already
        parent = r.shared->parent;
    }
    r.answer(r.show(parent));
    return G_SOURCE_REMOVE;
}

void DesktopDialogs::shut_down() {
    std::lock_guard lock{shared_->mutex};
    shared_->shut_down = true;
    for (auto& request : shared_->waiting) request->answer(std::nullopt);
}

// gtk_init_check reports a missing display where gtk_init would end the program. Call it on the
// main thread, as the constructor records the calling thread as that.
std::unique_ptr<DesktopDialogs> dialogs_before_the_window() {
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    return std::make_unique<DesktopDialogs>();
}

}  // namespace morvik::shell
