// A text hash with a random key of its own (SipHash), so that nobody who chooses the texts can
// make a table's lookups collide.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvik::jobs {

class KeyedHash {
public:
    // A fresh random key for every table.
    KeyedHash() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
        crypto_shorthash_keygen(key_.data());
    }
    std::size_t operator()(std::string_view text) const {
        std::array<unsigned char, crypto_shorthash_BYTES> out{};
        crypto_shorthash(out.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         key_.data());
        std::uint64_t hash = 0;
        std::memcpy(&hash, out.data(), sizeof hash);
        return static_cast<std::size_t>(hash);
    }

private:
    std::array<unsigned char, crypto_shorthash_KEYBYTES> key_{};
};

}  // namespace morvik::jobs
