// A count with its noun, as the messages of operations write it.
#pragma once

#include <cstdint>
#include <string>

namespace morvik::equiv {

// "1 {noun}", otherwise "{count} {noun}s" (0 included).
std::string count_noun(std::uint64_t count, const std::string& noun);

}  // namespace morvik::equiv
