// The key a repository claim is held under: the folder itself, however the caller spells it.
#pragma once

#include <string>

namespace morvik::jobs {

// The absolute folder with links resolved as far as it exists, "." and ".." folded and trailing
// separators dropped, so that "…/r", "…/r/", "…/x/../r" and a link to "…/r" are one key. A path the
// file system cannot resolve (empty, or unreadable) is its own text.
std::string claim_key(const std::string& path);

}  // namespace morvik::jobs
