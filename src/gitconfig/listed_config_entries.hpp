// The entries of a libgit2 configuration as text, for the screens that show or import them.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::gitconfig {

struct ListedEntry {
    std::string name;
    std::string value;
    unsigned int include_depth = 0;  // above zero: from an included file
};

// Every entry in libgit2's order, without those whose name or value is not UTF-8; an entry
// written without "=" is a boolean, which git reads as "true". Error: libgit2's message.
Result<std::vector<ListedEntry>> listed_config_entries(git_config* config);

}  // namespace morvik::gitconfig
