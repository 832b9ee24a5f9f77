// A host key as a server shows it, and the two forms of its fingerprint: 64 hexadecimal digits
// in the store, "SHA256:" and Base64 wherever a person reads it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvik::sshtrust {

struct OfferedKey {
    std::string kind;         // "ssh-ed25519", "ecdsa-sha2-nistp256", …, or "unknown"
    std::string key;          // the raw key blob in standard Base64 with padding
    std::string fingerprint;  // SHA-256 of the raw blob, 64 lower-case hexadecimal digits
    friend bool operator==(const OfferedKey&, const OfferedKey&) = default;
};

// Never fails.
OfferedKey key_fingerprint(std::string_view kind, std::span<const std::uint8_t> blob);

// "SHA256:" and the 32 bytes in Base64 without padding for exactly 64 hexadecimal digits (either
// case); any other text unchanged.
std::string fingerprint_text(std::string_view fingerprint);

}  // namespace morvik::sshtrust
