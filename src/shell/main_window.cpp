// The web view is made with its own settings and content manager: no prefetching, hyperlink
// auditing or WebRTC, developer tools available to toggle_devtools, and the bridge script
// injected into the top frame before the page's own scripts.
#include "shell/main_window.hpp"

#include <webkit2/webkit2.h>

#include "core/logging.hpp"
#include "shell/asset_origin.hpp"
#include "shell/bridge_script.hpp"
#include "shell/context_menu_filter.hpp"
#include "shell/message_bridge.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/script_dialogs.hpp"

namespace morvik::shell {

namespace {

// Hyperlink-auditing pings have no switch of their own any more; the policy's connect-src and
// the proxy stop them.
void turn_off_network_extras(WebKitSettings* settings) {
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const std::string_view id = webkit_feature_get_identifier(feature);
        if (id == "LinkDNSPrefetch" || id == "LinkPrefetch" || id == "LinkPreconnect" ||
            id == "LinkPreconnectEarlyHints")
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

WebKitSettings* make_settings() {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    // Every request for a window reaches the new-window filter, which refuses and logs it,
    // rather than some being dropped unseen by the popup blocker.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_html5_local_storage(settings, TRUE);
    turn_off_network_extras(settings);
    return settings;
}

NavigationRequest request_of(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    NavigationRequest request;
    request.kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? RequestKind::NewWindow
                                                                         : RequestKind::Navigation;
    request.address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    request.link_click =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    request.button = webkit_navigation_action_get_mouse_button(action);
    request.ctrl = modifiers & GDK_CONTROL_MASK;
    request.shift = modifiers & GDK_SHIFT_MASK;
    request.meta = modifiers & (GDK_META_MASK | GDK_SUPER_MASK);
    request.alt = modifiers & GDK_MOD1_MASK;
    return request;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer window_pointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto& window = *static_cast<MainWindow*>(window_pointer);
    const auto request = request_of(decision, type);
    switch (decide_navigation(request, window.filters())) {
        case NavigationDecision::Load:
            webkit_policy_decision_use(decision);
            break;
        case NavigationDecision::OpenOutside:
            if (auto opened = window.services().opener.open_address(request.address); !opened)
                log_warn(shell_log_target, "{}", opened.error());
            webkit_policy_decision_ignore(decision);
            break;
        case NavigationDecision::Refuse:
            webkit_policy_decision_ignore(decision);
            break;
    }
    return TRUE;
}

// A script's window.open comes here rather than through decide-policy; it is refused the same way.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer window_pointer) {
    auto& window = *static_cast<MainWindow*>(window_pointer);
    window.filters().may_open_window(
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;  // the program has one window
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return keep_editing_items(menu) ? FALSE : TRUE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer window_pointer) {
    auto& window = *static_cast<MainWindow*>(window_pointer);
    return show_script_dialog(dialog, window.gtk_window(), window.services().context.config.product_name);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window_pointer) {
    auto& window = *static_cast<MainWindow*>(window_pointer);
    // A new document: the subscriptions of the page before it are gone with it.
    if (event == WEBKIT_LOAD_COMMITTED) window.services().subscriptions.forget(window.view_id());
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    log_error(shell_log_target, "the web view's process ended ({})",
              reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit exceeded" : "crashed");
}

// GTK's theme paints the window in its own light grey until the web view's first frame; the
// window takes the page's background from its first frame instead.
void paint_window_background(GtkWidget* window, const char* background) {
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rule = std::string("window { background-color: ") + background + "; }";
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

void on_events_delivered(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    if (error) {
        log_warn(shell_log_target, "events not delivered to the page: {}", error->message);
        g_error_free(error);
    }
}

}  // namespace

MainWindow::MainWindow(ShellServices& services, const WindowConfig& entry, const std::string& title,
                       app::WindowFilters filters, WebKitWebContext* web_context)
    : services_(services), label_(entry.label), filters_(std::move(filters)) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = make_settings();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                         "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    // The front end's own background in the theme it last showed (its default dark one at first),
    // so that the frames before the page paints are neither the web view's light grey nor dark
    // before a light page.
    auto folder = services.app.data_folder();
    const char* page_colour = folder ? start_background(*folder) : page_background;
    GdkRGBA background{};
    gdk_rgba_parse(&background, page_colour);
    webkit_web_view_set_background_color(view_, &background);
    attach_message_bridge(content, *this);
    g_object_unref(content);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    paint_window_background(window_, page_colour);
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<gint>(entry.width),
                                static_cast<gint>(entry.height));
    GdkGeometry limits{};
    limits.min_width = static_cast<gint>(entry.min_width.value_or(0));
    limits.min_height = static_cast<gint>(entry.min_height.value_or(0));
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    connect_signals();
    webkit_web_view_load_uri(view_, app_address(entry.url).c_str());
}

MainWindow::~MainWindow() {
    if (closed_) return;
    // Gone with the shell after its loop ended: nothing is left to quit or to tell.
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
}

void MainWindow::connect_signals() {
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto& window = *static_cast<MainWindow*>(self);
                         window.closed_ = true;
                         window.services().subscriptions.forget(window.view_id());
                         // The program has one window: closing it ends the application.
                         gtk_main_quit();
                     }),
                     this);
}

void MainWindow::show() {
    gtk_widget_show_all(window_);
}

ViewId MainWindow::view_id() const {
    return reinterpret_cast<ViewId>(view_);
}

GtkWindow* MainWindow::gtk_window() const {
    return GTK_WINDOW(window_);
}

void MainWindow::deliver(const std::string& batch) {
    if (closed_) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "batch", g_variant_new_string(batch.c_str()));
    const auto body = deliver_events_function();
    webkit_web_view_call_async_javascript_function(view_, body.data(), static_cast<gssize>(body.size()),
                                                   g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                   on_events_delivered, nullptr);
}

std::optional<bool> MainWindow::devtools_open() {
    // The inspector has a web view of its own only while it is open.
    return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(view_)) != nullptr;
}

void MainWindow::open_devtools() {
    webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
}

void MainWindow::close_devtools() {
    webkit_web_inspector_close(webkit_web_view_get_inspector(view_));
}

}  // namespace morvik::shell
