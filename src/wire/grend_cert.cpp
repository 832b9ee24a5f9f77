// The certificate check on libsodium's Ed25519 (RFC 8032, no prehash, no context).
#include "wire/grend_cert.hpp"

#include <sodium.h>

#include "core/base64.hpp"
#include "wire/box_keys.hpp"

namespace morvik::wire {

// Checks a session grant signed by the fleet server. signed_cert_text rebuilds the signed bytes
// from the fields, verify_cert_signature tests them against the server's key, and check_grend_cert
// then compares machine and time. The rebuilt text must match the signer's byte for byte: machine
// "a", session "b" and expires 100 give "grend-cert1\na\nb\n100", with no newline at the end.
std::string signed_cert_text(const GrendCert& cert) {
    return std::string(cert_context_line) + cert.machine + "\n" + cert.session + "\n" +
           std::to_string(cert.expires);
}

Status check_grend_cert(const GrendCert& cert, std::string_view server_sign,
                        std::string_view expected_machine, std::int64_t now) {
    // The signature first: nothing else in an unsigned certificate can be trusted.
    if (!verify_cert_signature(server_sign, signed_cert_text(cert), cert.signature))
        return fail("not a Grend session the server issued");
    if (cert.machine != expected_machine) return fail("the Grend session belongs to another machine");
    // The end second is already too late: with expires 100, a now of 99 passes and 100 is refused.
    if (now >= cert.expires) return fail("the Grend session has expired: take command again");
    return {};
}

Status verify_cert_signature(std::string_view server_sign, std::string_view message,
                             std::string_view signature) {
    ensure_sodium();
    auto key = decode_key(server_sign, "signing key");
    if (!key) return fail(key.error());
    if (crypto_core_ed25519_is_valid_point(key->data()) != 1) return fail("bad signing key");
    auto bytes = decode_base64(signature);
    if (!bytes) return fail(bytes.error());
    // crypto_sign_verify_detached takes no signature length and reads 64 bytes, so a shorter one
    // must stop here.
    if (bytes->size() != crypto_sign_BYTES) return fail("bad signature");
    if (crypto_sign_verify_detached(bytes->data(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), key->data()) != 0)
        return fail("signature does not match");
    return {};
}

}  // namespace morvik::wire
