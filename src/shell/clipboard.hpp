// Writing text to the desktop's clipboard; the only clipboard access the page has.
#pragma once

#include <string>

#include "core/result.hpp"

namespace morvik::shell {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Called on the main thread.
    virtual Status write_text(const std::string& text) = 0;
};

}  // namespace morvik::shell
