// The desktop clipboard through GTK.
#pragma once

#include "shell/clipboard.hpp"

namespace morvik::shell {

class DesktopClipboard final : public Clipboard {
public:
    Status write_text(const std::string& text) override;
};

}  // namespace morvik::shell
