// The public-key box on libsodium: crypto_box_beforenm derives the shared key (X25519, then
// HSalsa20), crypto_box_easy_afternm writes the tag first, exactly the layout on the wire.
#include "wire/sealed.hpp"

#include <sodium.h>

#include <array>

namespace morvik::wire {
namespace {

using SharedKey = std::array<std::uint8_t, crypto_box_BEFORENMBYTES>;

// False when X25519 gives the all-zero secret of a low-order public key; such a key can neither
// seal nor open anything.
bool derive_shared_key(const BoxSecret& own, const Key32& other, SharedKey& shared) {
    // Combines one side's secret with the other's public key, which gives both sides the same
    // result; sealing and opening can therefore share this helper.
    return crypto_box_beforenm(shared.data(), other.data(), own.bytes.data()) == 0;
}

}  // namespace

Result<Sealed> seal_for(const BoxSecret& own, std::string_view recipient_key,
                        std::span<const std::uint8_t> plaintext) {
    ensure_sodium();
    auto recipient = decode_key(recipient_key, "public key");
    if (!recipient) return fail(recipient.error());
    SharedKey shared{};
    // A failed derivation is only noted here, so that the key buffer is still wiped below before
    // the error is returned.
    bool derived = derive_shared_key(own, *recipient, shared);
    std::array<std::uint8_t, crypto_box_NONCEBYTES> nonce{};
    // The shared key is the same for every message between two machines, so each message needs its
    // own nonce; 24 random bytes make a repeat negligible without keeping a counter.
    randombytes_buf(nonce.data(), nonce.size());
    // The tag adds 16 bytes: a 5-byte text gives 21, and an empty one still gives 16.
    std::vector<std::uint8_t> output(crypto_box_MACBYTES + plaintext.size());
    bool sealed = derived && crypto_box_easy_afternm(output.data(), plaintext.data(), plaintext.size(),
                                                     nonce.data(), shared.data()) == 0;
    // sodium_memzero is used because the compiler may drop a plain memset of a buffer that is not
    // read again.
    sodium_memzero(shared.data(), shared.size());
    if (!sealed) return fail("could not seal");
    return Sealed{encode_base64(nonce), encode_base64(output)};
}

Result<Sealed> seal_for(const BoxSecret& own, std::string_view recipient_key, std::string_view plaintext) {
    return seal_for(own, recipient_key,
                    std::span(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()));
}

Result<std::vector<std::uint8_t>> open_sealed(const BoxSecret& own, std::string_view sender_key,
                                              const Sealed& sealed) {
    ensure_sodium();
    auto sender = decode_key(sender_key, "public key");
    if (!sender) return fail(sender.error());
    SharedKey shared{};
    bool derived = derive_shared_key(own, *sender, shared);
    auto nonce = decode_base64(sealed.nonce);
    if (!nonce) return fail(nonce.error());
    // The open call takes the nonce as a bare pointer and reads 24 bytes, so the length has to be
    // settled first.
    if (nonce->size() != crypto_box_NONCEBYTES) return fail("bad nonce");
    auto data = decode_base64(sealed.data);
    if (!data) return fail(data.error());
    constexpr auto wrong = "could not open: wrong key, or tampered with";
    // The size test also protects the unsigned subtraction below: 15 bytes minus 16 would wrap to
    // a huge size. Exactly 16 bytes is allowed and opens to an empty plaintext.
    if (!derived || data->size() < crypto_box_MACBYTES) return fail(wrong);
    std::vector<std::uint8_t> plaintext(data->size() - crypto_box_MACBYTES);
    int opened = crypto_box_open_easy_afternm(plaintext.data(), data->data(), data->size(), nonce->data(),
                                              shared.data());
    sodium_memzero(shared.data(), shared.size());
    // A nonzero answer means the tag did not match, and the buffer is dropped without reaching the
    // caller.
    if (opened != 0) return fail(wrong);
    return plaintext;
}

}  // namespace morvik::wire
