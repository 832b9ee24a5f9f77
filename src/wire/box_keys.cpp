// Key texts on libsodium: X25519 public keys, strict Base64, SHA-256.
#include "wire/box_keys.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <stdexcept>

namespace morvik::wire {

void ensure_sodium() {
    static const bool started = sodium_init() >= 0;
    if (!started) throw std::runtime_error("libsodium cannot start");
}

BoxSecret generate_box_secret() {
    ensure_sodium();
    BoxSecret secret;
    // libsodium aborts the process when the system's random source fails, rather than answer
    // predictable bytes: there is no error to hand on.
    randombytes_buf(secret.bytes.data(), secret.bytes.size());
    return secret;
}

std::string box_public_key(const BoxSecret& secret) {
    ensure_sodium();
    Key32 public_key{};
    crypto_scalarmult_base(public_key.data(), secret.bytes.data());
    return encode_base64(public_key);
}

std::string encode_key(const BoxSecret& secret) {
    return encode_base64(secret.bytes);
}

Result<Key32> decode_key(std::string_view text, std::string_view label) {
    auto bytes = decode_base64(text);
    if (!bytes) return fail(bytes.error());
    Key32 key{};
    if (bytes->size() != key.size()) return fail(fmt::format("{} is not 32 bytes", label));
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

Result<BoxSecret> decode_box_secret(std::string_view text) {
    auto key = decode_key(text, "secret key");
    if (!key) return fail(key.error());
    return BoxSecret{*key};
}

Key32 sha256_digest(std::span<const std::uint8_t> bytes) {
    ensure_sodium();
    Key32 digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return digest;
}

Key32 sha256_digest(std::string_view bytes) {
    return sha256_digest(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace morvik::wire
