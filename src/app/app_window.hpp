// The window whose web view made a command call, as command bodies see it. The window shell
// provides it; a call from elsewhere (the headless test host) has none. Header only.
#pragma once

#include <optional>

namespace morvik::app {

class AppWindow {
public:
    virtual ~AppWindow() = default;
    // Whether the web view's developer tools are open; none when that cannot be told.
    virtual std::optional<bool> devtools_open() = 0;
    virtual void open_devtools() = 0;
    virtual void close_devtools() = 0;
};

}  // namespace morvik::app
