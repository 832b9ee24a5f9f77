// Whether a reference of this full name is there.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::git {

// True for a symbolic reference whose target is missing too: the name is taken.
bool reference_exists(git_repository* repo, const std::string& full_name);

}  // namespace morvik::git
