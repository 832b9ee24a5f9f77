// morvik-first-frames SECONDS: watches the screen of $DISPLAY until a window of at least 900 by
// 600 is mapped, then samples that window's pixels as often as it can for SECONDS, and prints
// one line "first frames: {json}": how many frames it sampled and how many of them were light
// (more than a tenth of the sampled pixels brighter than a dark theme's surfaces: its text
// alone never covers that much). Built with the tests,
// never installed.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// The first mapped child of the root window that is as large as the program's window. A child
// may be gone by the time it is looked at: the X errors of the look-up are trapped, not fatal.
std::optional<Area> mapped_window(GdkDisplay* gdk_display) {
    gdk_x11_display_error_trap_push(gdk_display);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) {
        gdk_x11_display_error_trap_pop_ignored(gdk_display);
        return std::nullopt;
    }
    std::optional<Area> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state == IsViewable && attributes.width >= 900 && attributes.height >= 600)
            found = Area{attributes.x, attributes.y, attributes.width, attributes.height};
    }
    if (children) XFree(children);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    return found;
}

// Every 8th pixel of every 8th row; light is a relative luminance above 0.5 (the dark theme's
// brightest surface stays far below it, GTK's light grey far above).
bool is_light(GdkPixbuf* shot) {
    const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_read_pixels(shot);
    long sampled = 0, light = 0;
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8) {
            const guchar* p = pixels + y * stride + x * channels;
            const double luminance = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
            ++sampled;
            if (luminance > 0.5) ++light;
        }
    return sampled > 0 && light * 10 > sampled;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "usage: morvik-first-frames SECONDS (with a display)\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto watched = std::chrono::milliseconds(static_cast<long>(std::atof(argv[1]) * 1000));
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* root = gdk_get_default_root_window();

    std::optional<Area> window;
    for (const auto until = Clock::now() + std::chrono::seconds(60); !window && Clock::now() < until;) {
        window = mapped_window(display);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!window) {
        std::printf("first frames: {\"frames\":0,\"light\":0}\n");
        return 1;
    }
    int frames = 0, light = 0;
    long first_light_ms = -1;
    const auto start = Clock::now();
    while (Clock::now() - start < watched) {
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_window(root, window->x, window->y, window->width, window->height);
        if (!shot) continue;
        ++frames;
        if (is_light(shot)) {
            ++light;
            if (first_light_ms < 0)
                first_light_ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        }
        g_object_unref(shot);
    }
    std::printf("first frames: {\"frames\":%d,\"light\":%d,\"first_light_ms\":%ld}\n", frames, light,
                first_light_ms);
    return 0;
}
