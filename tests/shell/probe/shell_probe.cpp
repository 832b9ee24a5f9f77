// morvik-shell-probe: the real window shell and set-up step with the test page in place of the
// front end, for the window tests under Xvfb. Built with the tests, never installed.
//
//   morvik-shell-probe --data-dir D
//
// Besides the program's commands it serves the page's probe commands: probe_echo (replies with
// its arguments after emitting them as "probe-echoed"), probe_burst (emits "probe-burst" count
// times from a worker thread), probe_report (prints "probe report: {json}") and probe_done
// (prints "probe done: {json}" and closes the window), probe_click (a real primary-button click
// of the pointer at x, y of the page, with Ctrl held when `ctrl` is true). Links opened outside
// are printed as "opened outside: {address}"; probe_resize asks for the window's size to be
// `width` by `height` and answers the size the window then has, probe_background answers the
// web view's background colour as "#rrggbb". Log lines go to standard output
// as in the program.
#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <boost/asio/post.hpp>
#include <cstdio>

#include "app/app_data_folder.hpp"
#include "commands/dispatch/reply.hpp"
#include "commands/dispatch/runtime.hpp"
#include "commands/table/invoke_handler.hpp"
#include "core/json_writer.hpp"
#include "shell/desktop_clipboard.hpp"
#include "shell/shell.hpp"
#include "startup/app_setup.hpp"
#include "startup/start_logging.hpp"

namespace morvik::test {
const shell::AssetTable& test_page_assets();
}

namespace {

using namespace morvik;

void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class RecordingOpener final : public shell::Opener {
public:
    Status open_path(const std::string& path) override {
        print_line("opened path: " + path);
        return {};
    }
    Status reveal_items(const std::vector<std::string>& paths) override {
        print_line("revealed: " + paths.front());
        return {};
    }
    Status open_address(const std::string& address) override {
        print_line("opened outside: " + address);
        return {};
    }
};

std::string args_text(const commands::CommandCall& call) {
    if (const auto* args = std::get_if<json::Value>(&call.body))
        return json::write_json(*args, json::Layout::Compact);
    return fmt::format("{{\"bytes\":{}}}", std::get<commands::RawBytes>(call.body).bytes.size());
}

void probe_echo(commands::CommandCall call, commands::Runtime& runtime) {
    // From a worker, like an asynchronous command: the event goes out before the reply.
    boost::asio::post(runtime.executor(), [call = std::make_shared<commands::CommandCall>(std::move(call))] {
        json::Value payload = json::Value::object();
        if (const auto* args = std::get_if<json::Value>(&call->body)) payload = *args;
        call->app->emit("probe-echoed", payload);
        auto echo = json::Value::object();
        echo.add("echo", payload);
        echo.add("text", json::Value::from_string(args_text(*call)));
        call->responder->reply(commands::success_reply(echo));
    });
}

void probe_burst(commands::CommandCall call, commands::Runtime& runtime) {
    boost::asio::post(runtime.executor(), [call = std::make_shared<commands::CommandCall>(std::move(call))] {
        std::uint64_t count = 0;
        if (const auto* args = std::get_if<json::Value>(&call->body))
            if (const auto* n = args->find("count")) count = n->unsigned_number;
        for (std::uint64_t i = 0; i < count; ++i)
            call->app->emit("probe-burst", json::Value::from_unsigned(i));
        auto reply = json::Value::object();
        reply.add("count", json::Value::from_unsigned(count));
        call->responder->reply(commands::success_reply(reply));
    });
}

// Press and release of the primary button, as the display server would deliver them.
void click_at(double x, double y, bool ctrl) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* view = nullptr;
    for (GList* node = windows; node && !view; node = node->next)
        if (GTK_IS_BIN(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
            view = gtk_bin_get_child(GTK_BIN(node->data));
    g_list_free(windows);
    if (!view) return;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    for (const auto type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        event->button.state = ctrl ? GDK_CONTROL_MASK : 0;
        gdk_event_set_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

double number_at(const commands::CommandCall& call, const char* key) {
    const auto* value = std::get<json::Value>(call.body).find(key);
    if (!value) return 0.0;
    if (value->kind == json::Kind::Float) return value->float_number;
    return static_cast<double>(value->unsigned_number);
}

void probe_click(const commands::CommandCall& call) {
    const auto* ctrl = std::get<json::Value>(call.body).find("ctrl");
    click_at(number_at(call, "x"), number_at(call, "y"), ctrl && ctrl->boolean);
    call.responder->reply(commands::success_reply(json::Value::null()));
}

GtkWindow* visible_window() {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node && !found; node = node->next)
        if (gtk_widget_get_visible(GTK_WIDGET(node->data))) found = GTK_WINDOW(node->data);
    g_list_free(windows);
    return found;
}

// Answers the window's size as GTK keeps it, a moment after the resize: the page's own
// innerHeight can keep the asked-for height under Xvfb, where no window manager answers.
void probe_resize(commands::CommandCall& call) {
    GtkWindow* window = visible_window();
    if (window)
        gtk_window_resize(window, static_cast<int>(number_at(call, "width")),
                          static_cast<int>(number_at(call, "height")));
    auto* responder = call.responder.release();
    g_timeout_add(
        500,
        [](gpointer data) -> gboolean {
            std::unique_ptr<commands::Responder> responder{static_cast<commands::Responder*>(data)};
            int width = 0, height = 0;
            if (GtkWindow* shown = visible_window()) gtk_window_get_size(shown, &width, &height);
            responder->reply(commands::success_reply(
                json::Value::array({json::Value::from_unsigned(std::uint64_t(width)),
                                    json::Value::from_unsigned(std::uint64_t(height))})));
            return G_SOURCE_REMOVE;
        },
        responder);
}

void probe_background(commands::CommandCall& call) {
    std::string colour;
    if (GtkWindow* window = visible_window(); window && GTK_IS_BIN(window)) {
        GdkRGBA rgba{};
        webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))), &rgba);
        auto channel = [](double value) { return static_cast<unsigned>(value * 255 + 0.5); };
        colour =
            fmt::format("#{:02x}{:02x}{:02x}", channel(rgba.red), channel(rgba.green), channel(rgba.blue));
    }
    call.responder->reply(commands::success_reply(json::Value::from_string(colour)));
}

void handle(commands::CommandCall call, commands::Runtime& runtime) {
    if (call.name == "probe_background") return probe_background(call);
    if (call.name == "probe_click") return probe_click(call);
    if (call.name == "probe_resize") return probe_resize(call);
    if (call.name == "probe_echo") return probe_echo(std::move(call), runtime);
    if (call.name == "probe_burst") return probe_burst(std::move(call), runtime);
    if (call.name == "probe_report" || call.name == "probe_done") {
        print_line(fmt::format("{}: {}", call.name == "probe_report" ? "probe report" : "probe done",
                               args_text(call)));
        call.responder->reply(commands::success_reply(json::Value::null()));
        if (call.name == "probe_done") gtk_main_quit();
        return;
    }
    commands::invoke_handler(std::move(call), runtime);
}

}  // namespace

int main() {
    if (!startup::start_logging()) {
        print_line("probe: cannot start logging");
        return 2;
    }
    shell::Facilities facilities{std::make_unique<shell::DesktopDialogs>(),
                                 std::make_unique<RecordingOpener>(),
                                 std::make_unique<shell::DesktopClipboard>()};
    shell::Shell shell{std::move(facilities), app::app_data_folder};
    commands::Runtime runtime;
    shell.set_invoke_handler([&runtime](commands::CommandCall call) { handle(std::move(call), runtime); });
    shell.set_setup(startup::app_setup);
    try {
        if (auto ran = shell.run(shell::context_with_assets(test::test_page_assets())); !ran) {
            print_line("probe: " + ran.error());
            return 1;
        }
    } catch (const std::exception& e) {
        print_line(std::string("probe: ") + e.what());
        return 1;
    }
    return 0;
}
