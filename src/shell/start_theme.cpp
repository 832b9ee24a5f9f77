#include "shell/start_theme.hpp"

#include <fmt/format.h>

#include <fstream>
#include <string>

#include "core/write_atomic.hpp"

namespace morvik::shell {

const char* start_background(const std::filesystem::path& data_folder) {
    std::ifstream in(data_folder / start_theme_file);
    std::string theme;
    in >> theme;
    return theme == "light" ? light_background : dark_background;
}

Status store_start_theme(const std::filesystem::path& data_folder, std::string_view theme) {
    if (theme != "light" && theme != "dark")
        return std::unexpected(fmt::format("unknown theme {}: use light or dark", theme));
    // Unchanged, it is not written again: the page stores its theme on every start.
    std::ifstream in(data_folder / start_theme_file);
    std::string stored;
    in >> stored;
    if (stored == theme) return {};
    return write_atomic(data_folder / start_theme_file, theme);
}

}  // namespace morvik::shell
