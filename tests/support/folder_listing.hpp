// A folder's whole content as one comparable value: what tests compare before and after an
// operation, and between our work tree and git's.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace morvik::test {

// Every entry below the folder, ".git" left out, by relative path: "file: {bytes}",
// "link -> {target}" (never followed) or "folder". A missing folder lists nothing.
std::map<std::string, std::string> folder_listing(const std::filesystem::path& root);

}  // namespace morvik::test
