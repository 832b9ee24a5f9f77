// Lower-case hexadecimal text of bytes (host-key fingerprints, LFS object ids).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvik {

// Two lower-case digits a byte, in order, no separators; empty bytes give the empty text.
std::string to_hex(std::span<const std::uint8_t> bytes);
std::string to_hex(std::string_view bytes);

}  // namespace morvik
