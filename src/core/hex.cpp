// Bytes as lower-case hexadecimal text.
#include "core/hex.hpp"

namespace morvik {

// The high half goes first: 0x3A gives '3' from byte >> 4, then 'a' from byte & 0x0F.
std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string to_hex(std::string_view bytes) {
    // Seen as unsigned, a byte of 0x80 or more cannot become a negative index.
    return to_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace morvik
