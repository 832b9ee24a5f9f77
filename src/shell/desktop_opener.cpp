// Opening through GIO, showing files through the file manager's D-Bus interface.
#include "shell/desktop_opener.hpp"

#include <fmt/format.h>
#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "shell/user_launch_context.hpp"

namespace morvik::shell {

namespace {

struct GFree {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFree>;

// GLib expects the error pointer to be null before a call and leaves the caller to free what it
// sets.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    std::string text() const { return error ? error->message : "unknown error"; }
};

GText uri_of_path(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GText uri{g_file_get_uri(file)};
    g_object_unref(file);
    return uri;
}

// The URI is what gets opened; the other text just names the target in the error, so open_path
// reports the plain path.
Status launch(const char* uri, const std::string& what) {
    ErrorHolder failure;
    if (!g_app_info_launch_default_for_uri(uri, user_launch_context().get(), &failure.error))
        return fail(fmt::format("could not open {}: {}", what, failure.text()));
    return {};
}

// Owns folder_uri, which reveal_items released to it, and frees it on both ways out.
void show_items_answered(GObject* bus, GAsyncResult* result, gpointer folder_uri) {
    GText folder{static_cast<char*>(folder_uri)};
    ErrorHolder failure;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &failure.error);
    if (reply) {
        g_variant_unref(reply);
        return;
    }
    // No file manager offers the interface: open the folder itself.
    ErrorHolder ignored;
    // The caller has returned by now, so a failure here has nobody to go to.
    g_app_info_launch_default_for_uri(folder.get(), user_launch_context().get(), &ignored.error);
}

}  // namespace

Status DesktopOpener::open_path(const std::string& path) {
    return launch(uri_of_path(path).get(), path);
}

Status DesktopOpener::open_address(const std::string& address) {
    return launch(address.c_str(), address);
}

// Needs at least one path: the folder is the parent of the first, "/data" for "/data/a.txt".
// Success means the request was sent; the answer arrives later in show_items_answered.
Status DesktopOpener::reveal_items(const std::vector<std::string>& paths) {
    const auto folder = std::filesystem::path(paths.front()).parent_path().string();
    ErrorHolder failure;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure.error);
    // Without a session bus the folder opens directly, and this error does reach the caller.
    if (!bus) return open_path(folder);

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    // The builder copies each string, so the temporary URI may die at the end of the statement.
    for (const auto& path : paths) g_variant_builder_add(&uris, "s", uri_of_path(path).get());
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, show_items_answered,
                           uri_of_path(folder).release());
    // The pending call holds its own reference to the connection.
    g_object_unref(bus);
    return {};
}

}  // namespace morvik::shell
