// How the library keeps the texts the user types: names, SSH key paths and commit identities.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace morvik::library {

// The name without surrounding Unicode white space. Error: "name must not be empty".
Result<std::string> clean_name(std::string_view name);

// None when absent or blank; otherwise the text exactly as given, blanks included, since a key
// file's name may really have them.
std::optional<std::string> clean_key_path(const std::optional<std::string>& path);

// An author name or e-mail: trimmed of white space; none when absent or blank.
std::optional<std::string> clean_identity(const std::optional<std::string>& text);

// A folder's path without the separators at its end, so that "repo/" and "repo" name one folder.
std::string without_trailing_separators(std::string path);

}  // namespace morvik::library
