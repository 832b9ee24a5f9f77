// The "working-tree-encoding" attribute, which libgit2 1.5.1 does not know, as a libgit2 filter
// beside line endings and ident: the work file in the named encoding, the blob in UTF-8,
// converted both ways by git's rules (its BOM checks for UTF-16 and UTF-32, iconv's names).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace morvik::git {

// Registers the filter with libgit2; called once, right after libgit2's initialisation.
void register_encoding_filter();

// The work file's bytes as the UTF-8 git stores, for `path` in `encoding`. Errors, git's: "BOM is
// prohibited in '{path}' if encoded as {encoding}", "BOM is required in '{path}' if encoded as
// {encoding}", "failed to encode '{path}' from {encoding} to UTF-8".
Result<std::string> encoded_for_git(const std::string& path, const std::string& encoding,
                                    std::string_view work);

// The blob's UTF-8 in `encoding`; none when it cannot be written in it (git then writes the blob
// as it is).
std::optional<std::string> encoded_for_work_tree(const std::string& encoding, std::string_view blob);

}  // namespace morvik::git
