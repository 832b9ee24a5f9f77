// Opening with the desktop's default applications through GIO, and showing files through the
// file manager's D-Bus interface (org.freedesktop.FileManager1).
#pragma once

#include "shell/opener.hpp"

namespace morvik::shell {

class DesktopOpener final : public Opener {
public:
    Status open_path(const std::string& path) override;
    // When no file manager answers on D-Bus, the folder of the first path is opened instead.
    Status reveal_items(const std::vector<std::string>& paths) override;
    Status open_address(const std::string& address) override;
};

}  // namespace morvik::shell
