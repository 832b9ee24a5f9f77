// Standard Base64 (RFC 4648 alphabet, "=" padding), decoded strictly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace morvik {

// Always padded, so 32 bytes give 44 characters ending in one "=".
std::string encode_base64(std::span<const std::uint8_t> bytes);

// Only the canonical padded form with zero trailing bits decodes; white space, missing or extra
// padding and any other character answer "not base64".
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace morvik
