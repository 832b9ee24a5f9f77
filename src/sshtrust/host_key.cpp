// A host key's fingerprints, and the text forms the views show.
#include "sshtrust/host_key.hpp"

#include <sodium.h>

#include <array>
#include <optional>
#include <vector>

#include "core/base64.hpp"
#include "core/hex.hpp"

namespace morvik::sshtrust {
namespace {

// Gives one digit's value in either case, so 'b' and 'B' are both 11; none for any other character
// makes fingerprint_text hand its input back unchanged.
std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace

OfferedKey key_fingerprint(std::string_view kind, std::span<const std::uint8_t> blob) {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), blob.data(), blob.size());
    return OfferedKey{std::string(kind), encode_base64(blob), to_hex(digest)};
}

std::string fingerprint_text(std::string_view fingerprint) {
    // The length test keeps the loop's indices, 0 to 63, inside the text.
    if (fingerprint.size() != 64) return std::string(fingerprint);
    std::array<std::uint8_t, 32> digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        auto high = hex_digit(fingerprint[2 * i]);
        auto low = hex_digit(fingerprint[2 * i + 1]);
        if (!high || !low) return std::string(fingerprint);
        // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
        digest[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    // 32 bytes encode to 44 characters, the last a '=', so 43 remain once the padding is dropped.
    std::string text = encode_base64(digest);
    while (text.ends_with('=')) text.pop_back();
    return "SHA256:" + text;
}

}  // namespace morvik::sshtrust
