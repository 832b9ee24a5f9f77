// Checking a branch or tag name a user typed.
#pragma once

#include <string>

#include "core/result.hpp"

namespace morvik::git {

// The name trimmed of white space. Errors: "a {noun} name must not be empty", "not a valid
// {noun} name: {name}" for a name beginning with "-", "@", or one that makes no valid reference
// under refs/heads/ (noun "branch") or refs/tags/ (any other noun).
Result<std::string> check_ref_name(const std::string& noun, const std::string& name);

}  // namespace morvik::git
