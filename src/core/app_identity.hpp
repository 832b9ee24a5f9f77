// The program's fixed names: product, version and application identifier.
#pragma once

#include <string_view>

namespace morvik {

inline constexpr std::string_view product_name = "Morvik";
inline constexpr std::string_view app_version = "0.2.0";
inline constexpr std::string_view app_identifier = "dev.brisvandell.morvik";

// "morvik 0.2.0", the version mode's line.
std::string_view version_line();

// True in a development build (the debug-only commands answer only there).
bool is_debug_build();

}  // namespace morvik
