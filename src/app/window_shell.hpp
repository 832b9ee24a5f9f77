// The window shell's windows as the setup step sees them: the labels of the configuration's
// window list and the creation of a window from its entry. The headless test host has none.
// Header only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::app {

// The filters a window applies before its web view loads an address or opens a window.
struct WindowFilters {
    std::function<bool(const std::string& address)> may_navigate;
    std::function<bool(const std::string& address)> may_open_window;
};

class WindowShell {
public:
    virtual ~WindowShell() = default;
    // The name of the shell's configuration file, as errors about it name it.
    virtual std::string config_file_name() const = 0;
    // The labels of the configuration's window entries, in order.
    virtual std::vector<std::string> window_labels() const = 0;
    // Builds and shows the window of the first entry with this label, titled so and filtered so.
    // Errors: the shell's texts.
    virtual Status create_window(const std::string& label, const std::string& title,
                                 WindowFilters filters) = 0;
};

}  // namespace morvik::app
