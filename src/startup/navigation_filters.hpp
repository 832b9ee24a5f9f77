// The main window's filters: what its web view may load, and that it opens no other window.
#pragma once

#include <string>

namespace morvik::startup {

// Whether the web view may load the address: only the application's own origin (the shell's
// asset scheme on its asset host, no user, no port) and "about:" pages. Every other address is refused
// and "Refused a navigation away from the app: {address}" logged as a warning under morvik_lib.
bool refuse_navigation(const std::string& address);

// Never: every new-window request is refused and "Refused a new window: {address}" logged as a
// warning under morvik_lib. Links meant for outside reach the shell's opener instead.
bool refuse_new_window(const std::string& address);

}  // namespace morvik::startup
