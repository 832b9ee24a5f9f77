// morvik-x-screenshot FILE.png: saves the whole screen of $DISPLAY as a PNG, for looking at the
// window under Xvfb. Built with the tests, never installed.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "usage: morvik-x-screenshot FILE.png (with a display)\n");
        return 2;
    }
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    GError* error = nullptr;
    if (!shot || !gdk_pixbuf_save(shot, argv[1], "png", &error, nullptr)) {
        std::fprintf(stderr, "morvik-x-screenshot: %s\n",
                     error ? error->message : "no picture of the screen");
        return 1;
    }
    g_object_unref(shot);
    return 0;
}
