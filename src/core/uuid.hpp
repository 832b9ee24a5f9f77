// Fresh ids: random version-4 UUIDs.
#pragma once

#include <string>

namespace morvik {

// 16 bytes from the operating system's secure random source as a version-4 UUID in its
// hyphenated lower-case form of 36 characters (8-4-4-4-12).
std::string new_uuid_v4();

}  // namespace morvik
