// Opening paths and addresses with the desktop's default applications, and showing files in the
// file manager.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::shell {

class Opener {
public:
    virtual ~Opener() = default;
    // A file or folder with its default application. Called on the main thread.
    virtual Status open_path(const std::string& path) = 0;
    // The files or folders selected in the file manager. Called on the main thread.
    virtual Status reveal_items(const std::vector<std::string>& paths) = 0;
    // An "http:", "https:", "mailto:" or "tel:" address with its default application.
    virtual Status open_address(const std::string& address) = 0;
};

}  // namespace morvik::shell
