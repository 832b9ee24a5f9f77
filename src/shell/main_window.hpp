// A window of the shell: a GTK window holding the web view that shows the front end, with the
// message bridge, the navigation and new-window filters, the opener rule for links, native
// alert and confirm boxes, and the developer tools.
#pragma once

#include <string>

#include "app/app_window.hpp"
#include "app/window_shell.hpp"
#include "shell/shell_services.hpp"
#include "shell/start_theme.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace morvik::shell {

// The background of the front end's page in its default (dark) theme, `--color-bg` of its
// stylesheet: the web view shows it until the page paints, unless a light theme was stored.
inline constexpr const char* page_background = dark_background;

class MainWindow final : public app::AppWindow {
public:
    // Builds the window from its entry and starts loading its page; shown by show().
    MainWindow(ShellServices& services, const WindowConfig& entry, const std::string& title,
               app::WindowFilters filters, WebKitWebContext* web_context);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show();
    const std::string& label() const { return label_; }
    ViewId view_id() const;
    bool is_closed() const { return closed_; }
    GtkWindow* gtk_window() const;
    WebKitWebView* web_view() const { return view_; }
    ShellServices& services() { return services_; }
    const app::WindowFilters& filters() const { return filters_; }

    // Hands an event batch (see EventSubscriptions) to the page; the text is passed as data.
    void deliver(const std::string& batch);

    std::optional<bool> devtools_open() override;
    void open_devtools() override;
    void close_devtools() override;

private:
    void connect_signals();

    ShellServices& services_;
    std::string label_;
    app::WindowFilters filters_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool closed_ = false;
};

}  // namespace morvik::shell
