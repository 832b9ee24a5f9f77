// The shell's application handle, the windows it makes for the setup step, and the main loop.
// Events reach the windows only through the FIFO into the main loop, in emission order.
#include "shell/shell.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <stdexcept>
#include <vector>

#include "app/window_shell.hpp"
#include "core/app_config_document.hpp"
#include "core/json_writer.hpp"
#include "shell/desktop_clipboard.hpp"
#include "shell/desktop_opener.hpp"
#include "shell/main_window.hpp"
#include "shell/web_context.hpp"

namespace morvik::shell {

// Serves both as the handle the program works through and as the maker of windows. Shell::run
// builds it, hands it to the setup step and then blocks in gtk_main; create_window adds windows
// that share one web context and one ShellServices. Events take their own path: emit turns the
// payload into text and posts a closure, which asks the subscriptions for the deliveries and hands
// each batch to the window with the matching view. The object refers to members of Shell, so Shell
// has to outlive it.
class Shell::App final : public app::AppHandle, public app::WindowShell {
public:
    App(AppContext context, Facilities& facilities, DataFolderLookup& data_folder, CommandHandler& handler)
        : context_(std::move(context)), data_folder_(data_folder), services_{context_,
                                                                             queue_,
                                                                             subscriptions_,
                                                                             *facilities.dialogs,
                                                                             *facilities.opener,
                                                                             *facilities.clipboard,
                                                                             *this,
                                                                             handler} {}
    ~App() override {
        // Windows go first, while the web context, queue and services they were built with still
        // exist; only then is the shell's own reference to the context dropped.
        windows_.clear();
        if (web_context_) g_object_unref(web_context_);
    }

    void emit(std::string_view event, const json::Value& payload) override {
        // Written here, so the payload may go away as soon as emit returns.
        queue_.post(
            [this, event = std::string(event), text = json::write_json(payload, json::Layout::Compact)] {
                // Subscriptions and windows are looked up when the closure runs, not when emit is
                // called, so changes made in between count. A delivery whose view belongs to no
                // window is dropped.
                for (auto& delivery : subscriptions_.deliveries(event, text))
                    for (auto& window : windows_)
                        if (window->view_id() == delivery.view) window->deliver(delivery.batch);
            });
    }
    app::Dialogs& dialogs() override { return services_.dialogs; }
    app::StateRegistry& registry() override { return registry_; }
    Result<std::filesystem::path> data_folder() override { return data_folder_(); }
    app::WindowShell* window_shell() override { return this; }

    std::string config_file_name() const override { return std::string(app_config_file_name); }
    // Labels come from the configuration, so a window is listed even before create_window has made
    // it.
    std::vector<std::string> window_labels() const override {
        std::vector<std::string> labels;
        for (const auto& window : context_.config.app.windows) labels.push_back(window.label);
        return labels;
    }
    Status create_window(const std::string& label, const std::string& title,
                         app::WindowFilters filters) override {
        const WindowConfig* entry = find_window(context_.config, label);
        if (!entry) return fail(fmt::format("{} has no window labelled {}", app_config_file_name, label));
        // The first window's entry, its proxy included, shapes the context; later windows reuse it
        // whatever their own entries say. A failed folder lookup leaves the pointer null, so the
        // next call tries again.
        if (!web_context_) {
            auto folder = data_folder_();
            if (!folder) return fail(folder.error());
            web_context_ = make_web_context(context_, *entry, *folder);
        }
        auto& window = *windows_.emplace_back(
            std::make_unique<MainWindow>(services_, *entry, title, std::move(filters), web_context_));
        // Native dialogs take the newest window as their parent, replacing an earlier one.
        services_.dialogs.set_parent(window.gtk_window());
        window.show();
        return {};
    }

    MainThreadQueue& queue() { return queue_; }

private:
    AppContext context_;
    DataFolderLookup& data_folder_;
    MainThreadQueue queue_;
    EventSubscriptions subscriptions_;
    app::StateRegistry registry_;
    // Holds references to the members above and to Shell's facilities and handler, not copies, so
    // the App must stay at one address.
    ShellServices services_;
    WebKitWebContext* web_context_ = nullptr;
    std::vector<std::unique_ptr<MainWindow>> windows_;
};

Facilities desktop_facilities() {
    Facilities facilities;
    facilities.dialogs = std::make_unique<DesktopDialogs>();
    facilities.opener = std::make_unique<DesktopOpener>();
    facilities.clipboard = std::make_unique<DesktopClipboard>();
    return facilities;
}

Shell::Shell(Facilities facilities, DataFolderLookup data_folder)
    : facilities_(std::move(facilities)), data_folder_(std::move(data_folder)) {}

// Defined here because deleting app_ needs the complete App class. As the last member, app_ is
// destroyed first, while the facilities and handler it refers to still exist.
Shell::~Shell() = default;

void Shell::set_invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
}

void Shell::set_setup(SetupStep setup) {
    setup_ = std::move(setup);
}

Status Shell::run(AppContext context) {
    // Without a display the run ends here: no App is made and the setup step is not called.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    app_ = std::make_unique<App>(std::move(context), facilities_, data_folder_, handler_);
    if (setup_) {
        // app_ is already set when this throws, so state registered by a failed setup step lives
        // on until Shell goes.
        if (auto set_up = setup_(*app_); !set_up)
            throw std::runtime_error("Failed to setup app: " + set_up.error());
    }
    gtk_main();
    // Nothing serves the main thread any more: bodies waiting for a dialog get a cancel, and
    // later replies and events are dropped.
    facilities_.dialogs->shut_down();
    // The App itself is kept: a task that emits after this still reaches a live object, only with
    // a closed queue.
    app_->queue().close();
    return {};
}

}  // namespace morvik::shell
