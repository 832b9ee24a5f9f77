// ASCII-only letter case, as git compares section and variable names.
#pragma once

#include <string>
#include <string_view>

namespace morvik::gitconfig {

std::string ascii_lower(std::string_view text);

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace morvik::gitconfig
