// The window shell's configuration document, kept in the program as text: the product, its
// version and identifier, the one window entry "main" and the page's security settings. The
// window shell builds its context from it; the agent bridge, which runs without the shell, reads
// the identifier from it.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace morvik {

// The document's file name, as the shell's errors name it.
inline constexpr std::string_view app_config_file_name = "morvik.conf.json";

// The document's text (JSON).
std::string_view app_config_document();

// The document's `identifier`. Errors: the JSON reader's text, "{file} has no identifier".
Result<std::string> config_identifier(std::string_view document = app_config_document());

}  // namespace morvik
