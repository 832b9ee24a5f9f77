// Git configuration keys: their parts, and when two spellings name the same git key.
#pragma once

#include <optional>
#include <string_view>

namespace morvik::gitconfig {

// Views into the key that was split.
struct ConfigKeyParts {
    std::string_view section;
    std::optional<std::string_view> subsection;
    std::string_view name;
};

// section[.subsection].name: the section of ASCII letters, digits and "-"; the name beginning with
// a letter, then letters, digits and "-"; the subsection anything but NUL, line feed and '"', dots
// included. None when the key does not follow that grammar.
std::optional<ConfigKeyParts> split_config_key(std::string_view key);

// Sections and names compare ignoring ASCII case, subsections exactly; keys that do not split
// are the same only when they are equal byte for byte.
bool same_config_key(std::string_view a, std::string_view b);

}  // namespace morvik::gitconfig
