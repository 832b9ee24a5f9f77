// Which raw configuration keys a settings layer may set.
#pragma once

#include <string_view>

#include "core/result.hpp"

namespace morvik::gitconfig {

// Nothing when the key may be set; else "“{key}” is not a git key (section.key or
// section.subsection.key)" or "{key} can't be set: {reason}" (the first refused key that matches). A password
// in the key is shown as "***".
Status check_raw_key(std::string_view key);

}  // namespace morvik::gitconfig
