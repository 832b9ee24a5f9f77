// Grend certificates: the fleet server's Ed25519-signed grant of a grend session, and the check a
// machine makes before it runs a call that carries one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::wire {

struct GrendCert {
    std::string machine;     // the machine the session was granted to
    std::string session;     // the server's identifier of the session
    std::int64_t expires{};  // end of the session, Unix seconds
    std::string signature;   // Base64 of the 64-byte Ed25519 signature over signed_cert_text
    friend bool operator==(const GrendCert&, const GrendCert&) = default;
};

constexpr auto json_shape(json::Tag<GrendCert>) {
    using json::field;
    return json::record<GrendCert>(
        "GrendCert", field("machine", &GrendCert::machine), field("session", &GrendCert::session),
        field("expires", &GrendCert::expires), field("signature", &GrendCert::signature));
}

// The line the fleet server puts at the head of every text it signs.
inline constexpr std::string_view cert_context_line = "grend-cert1\n";

// The context line, machine, "\n", session, "\n", expires in decimal.
std::string signed_cert_text(const GrendCert& cert);

// Checks, in this order: the signature ("not a Grend session the server issued"), the machine
// ("the Grend session belongs to another machine"), the time ("the Grend session has expired:
// take command again" when now is at or after expires).
Status check_grend_cert(const GrendCert& cert, std::string_view server_sign,
                        std::string_view expected_machine, std::int64_t now);

// Errors: "not base64", "signing key is not 32 bytes", "bad signing key", "bad signature",
// "signature does not match".
Status verify_cert_signature(std::string_view server_sign, std::string_view message,
                             std::string_view signature);

}  // namespace morvik::wire
