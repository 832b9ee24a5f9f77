// Sealed payloads: X25519 + XSalsa20-Poly1305 boxes between two parties' box keys, carried as
// {"nonce": ..., "data": ...} with the 16-byte tag ahead of the ciphertext in `data`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "wire/box_keys.hpp"

namespace morvik::wire {

struct Sealed {
    std::string nonce;  // key text of the 24-byte nonce
    std::string data;   // key text of the tag followed by the ciphertext
    friend bool operator==(const Sealed&, const Sealed&) = default;
};

constexpr auto json_shape(json::Tag<Sealed>) {
    using json::field;
    return json::record<Sealed>("Sealed", field("nonce", &Sealed::nonce), field("data", &Sealed::data));
}

// Seals the bytes under a fresh nonce for the recipient's box key. Errors: those of decode_key
// with the label "public key", "could not seal".
Result<Sealed> seal_for(const BoxSecret& own, std::string_view recipient_key,
                        std::span<const std::uint8_t> plaintext);
Result<Sealed> seal_for(const BoxSecret& own, std::string_view recipient_key, std::string_view plaintext);

// Opens a payload the sender sealed for this machine. Errors, first fault first: those of
// decode_key with the label "public key", "not base64" (nonce), "bad nonce", "not base64" (data),
// "could not open: wrong key, or tampered with".
Result<std::vector<std::uint8_t>> open_sealed(const BoxSecret& own, std::string_view sender_key,
                                              const Sealed& sealed);

}  // namespace morvik::wire
