// The web view's process context: the embedded front end served under the application's own
// scheme, website data (local storage among it) kept under the data folder, and the page's
// network sent to the configured proxy.
#pragma once

#include <filesystem>

#include "shell/app_context.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace morvik::shell {

// A new context (a GObject reference the caller owns). The context must outlive it.
WebKitWebContext* make_web_context(const AppContext& context, const WindowConfig& window,
                                   const std::filesystem::path& data_folder);

}  // namespace morvik::shell
