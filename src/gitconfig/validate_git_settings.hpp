// Checking a settings layer before the library stores it.
#pragma once

#include "core/result.hpp"
#include "gitconfig/git_settings.hpp"

namespace morvik::gitconfig {

// Which layer is being checked: only the Morvik level may hold Morvik-only settings.
enum class LayerLevel { Morvik, Below };

// The cleaned copy to store in place of the old layer (values trimmed, list entries cut at their
// end with blank ones dropped, raw keys and values trimmed), or the first fault: values, then
// lists, then raw, each in byte order of its keys. Texts: "unknown setting: {name}",
// "{name} must be one of {choices}", "{name} needs a path", "{name} must be one line",
// "{name} is a list", "{name} is not a list", "{name} is set at the Morvik level only",
// "a URL rewrite is “from -> to”: {entry}", "a URL rewrite can't hold a password: Morvik never
// stores credentials", check_raw_key's texts, "{key} must be one line",
// "{key} can't hold a password: Morvik never stores credentials".
Result<GitSettings> validate_git_settings(const GitSettings& layer, LayerLevel level);

}  // namespace morvik::gitconfig
