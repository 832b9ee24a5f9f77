// What the web view does with a navigation or a new-window request: load it, open it outside
// the program with the default application, or refuse it.
#pragma once

#include <string>

#include "app/window_shell.hpp"

namespace morvik::shell {

enum class RequestKind { Navigation, NewWindow };
enum class NavigationDecision { Load, OpenOutside, Refuse };

struct NavigationRequest {
    RequestKind kind = RequestKind::Navigation;
    std::string address;
    bool link_click = false;  // the user clicked a link
    unsigned button = 0;      // 1: the primary button
    bool ctrl = false;
    bool shift = false;
    bool meta = false;
    bool alt = false;
};

// A primary-button click without Meta or Alt on a link that asks for a new window (its target is
// "_blank") or is made with Ctrl or Shift held opens an "http:", "https:", "mailto:" or "tel:"
// address outside. Every other new window goes to the filter's may_open_window, every other
// navigation to may_navigate; what they refuse is refused.
NavigationDecision decide_navigation(const NavigationRequest& request, const app::WindowFilters& filters);

}  // namespace morvik::shell
