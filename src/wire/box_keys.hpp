// The fleet's keys as texts: this machine's X25519 box secret, box and signing keys in strict
// Base64, and the SHA-256 digest the derived texts are made from.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/base64.hpp"
#include "core/result.hpp"

namespace morvik::wire {

using Key32 = std::array<std::uint8_t, 32>;

// This machine's X25519 secret: the 32 bytes as drawn (clamped only inside X25519 itself).
struct BoxSecret {
    Key32 bytes{};
};

// Relay ids and key texts share the one strict Base64 of the program.
using morvik::encode_base64;

// Makes sure libsodium has picked its implementations; every function here calls it first.
void ensure_sodium();

// A new secret from the operating system's secure random source.
BoxSecret generate_box_secret();
// Key text of the secret's X25519 public key.
std::string box_public_key(const BoxSecret& secret);
// Key text of the secret's 32 raw bytes (the `box_secret` of fleet.json).
std::string encode_key(const BoxSecret& secret);
// "not base64", or "{label} is not 32 bytes".
Result<Key32> decode_key(std::string_view text, std::string_view label);
// decode_key with the label "secret key".
Result<BoxSecret> decode_box_secret(std::string_view text);

Key32 sha256_digest(std::span<const std::uint8_t> bytes);
Key32 sha256_digest(std::string_view bytes);

}  // namespace morvik::wire
