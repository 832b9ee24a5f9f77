// The theme the window starts in: the front end's last theme, kept in the data folder, so that
// the window and the web view are painted in the page's background before its first frame.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace morvik::shell {

// `--color-bg` of the front end's stylesheet in each theme.
inline constexpr const char* dark_background = "#1e1e2e";
inline constexpr const char* light_background = "#eff1f5";

// The file in the data folder that holds "light" or "dark".
inline constexpr std::string_view start_theme_file = "window-theme";

// The background of the theme stored in `data_folder`; the dark one when none is stored or the
// file holds anything else.
const char* start_background(const std::filesystem::path& data_folder);

// Stores `theme` ("light" or "dark") for the next start. Errors: "unknown theme {theme}: use
// light or dark", those of write_atomic.
Status store_start_theme(const std::filesystem::path& data_folder, std::string_view theme);

}  // namespace morvik::shell
