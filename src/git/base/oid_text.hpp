// Commit ids as text: 40 lower-case hexadecimal digits.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::git {

std::string oid_text(const git_oid& oid);

// The first 12 digits of the id: how equivalent command lines name a chosen commit.
std::string id_prefix12(const git_oid& oid);

}  // namespace morvik::git
