// Reading the stored theme, and the background the window starts with.
#include "shell/start_theme.hpp"

#include <fmt/format.h>

#include <string>

#include "core/read_bounded_file.hpp"
#include "core/write_atomic.hpp"

namespace morvik::shell {
namespace {

// The stored theme's word, or nothing when there is none to read (a FIFO there never waits).
std::string stored_theme(const std::filesystem::path& data_folder) {
    auto text = read_bounded_file(data_folder / start_theme_file, 64);
    if (!text || !*text) return {};
    std::string theme = **text;
    while (!theme.empty() && (theme.back() == '\n' || theme.back() == ' ')) theme.pop_back();
    return theme;
}

}  // namespace

const char* start_background(const std::filesystem::path& data_folder) {
    return stored_theme(data_folder) == "light" ? light_background : dark_background;
}

Status store_start_theme(const std::filesystem::path& data_folder, std::string_view theme) {
    if (theme != "light" && theme != "dark")
        return std::unexpected(fmt::format("unknown theme {}: use light or dark", theme));
    // Unchanged, it is not written again: the page stores its theme on every start.
    if (stored_theme(data_folder) == theme) return {};
    return write_atomic(data_folder / start_theme_file, theme);
}

}  // namespace morvik::shell
