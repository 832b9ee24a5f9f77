/*
 * Checks how a Grend certificate is signed, checked and read. SigningKey makes a throwaway Ed25519
 * key pair and signs certificates as the server would, so the tests can alter one part at a time
 * and see which error comes back. The tests go from the exact signed text, through
 * check_grend_cert with its three errors, down to verify_cert_signature with its finer ones, and
 * end with the JSON form. The expected strings are compared whole, so a reworded error breaks
 * these tests.
 */
#include "wire/grend_cert.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "wire/box_keys.hpp"

using namespace morvik;
using namespace morvik::wire;

namespace {

// Each object holds its own fresh key pair, so a certificate signed by one fails under the key
// text of another.
struct SigningKey {
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> verify{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    SigningKey() {
        // libsodium has to be initialised before its other functions are used, so this comes
        // before the key pair is made.
        ensure_sodium();
        crypto_sign_keypair(verify.data(), secret.data());
    }
    std::string key_text() const { return encode_base64(verify); }
    std::string sign(std::string_view message) const {
        std::array<std::uint8_t, crypto_sign_BYTES> signature{};
        // The length pointer may be null because a detached signature always fills
        // crypto_sign_BYTES, which is 64.
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret.data());
        return encode_base64(signature);
    }
    GrendCert cert(std::string machine, std::string session, std::int64_t expires) const {
        GrendCert cert{std::move(machine), std::move(session), expires, ""};
        // The signature is still empty here, which does no harm: the signed text holds only the
        // context line, machine, session and expiry.
        cert.signature = sign(signed_cert_text(cert));
        return cert;
    }
};

const std::string forged = "not a Grend session the server issued";
const std::string elsewhere = "the Grend session belongs to another machine";
const std::string expired = "the Grend session has expired: take command again";

}  // namespace

TEST(SignedCertText, IsTheContextLineThenTheFieldsLineByLine) {
    // The fields are joined by newlines with none after the last, so one extra newline would
    // already invalidate a signature.
    EXPECT_EQ(signed_cert_text({"laptop", "s-1", 1700000000, ""}), "grend-cert1\nlaptop\ns-1\n1700000000");
    EXPECT_EQ(signed_cert_text({"a", "b", -5, ""}), "grend-cert1\na\nb\n-5");
    // "grend-cert1" has 11 characters, so 12 counts the newline that ends the context line.
    EXPECT_EQ(cert_context_line.size(), 12u);
}

TEST(CheckGrendCert, ChecksTheSignatureThenTheMachineThenTheTime) {
    SigningKey server, other;
    const std::int64_t now = 1700000000;
    // This expires one second after now. It passes at now, while the row "expires now" below
    // checks it at now + 1 and fails: a certificate is good only while the time is less than
    // expires.
    const GrendCert good = server.cert("laptop", "s-1", now + 1);
    EXPECT_TRUE(check_grend_cert(good, server.key_text(), "laptop", now).has_value());

    // The copies keep the signature made for the original fields, so a changed field no longer
    // matches it.
    GrendCert changed_machine = good, changed_session = good, changed_expires = good;
    changed_machine.machine = "desk";
    changed_session.session = "s-2";
    changed_expires.expires = now + 3600;
    GrendCert short_signature = good, long_signature = good, not_base64 = good;
    auto raw = *decode_base64(good.signature);
    // Encoded before the push_back below, while raw still has its 64 bytes: this one gets 63, the
    // long one 65.
    short_signature.signature = encode_base64(std::span(raw).first(63));
    raw.push_back(0);
    long_signature.signature = encode_base64(raw);
    not_base64.signature = "AAAA AAAA";
    // Rows with two faults pin the order of the checks. A certificate by another key that has also
    // expired is reported as forged, and a good one used on "desk" at now + 5 is reported as
    // elsewhere, not expired. In the first row the asking machine is "desk" as well, so only the
    // signature can fail.
    const struct {
        std::string name;
        GrendCert cert;
        std::string key, machine;
        std::int64_t now;
        std::string error;
    } cases[] = {
        {"machine changed after signing", changed_machine, server.key_text(), "desk", now, forged},
        {"session changed", changed_session, server.key_text(), "laptop", now, forged},
        {"expires changed", changed_expires, server.key_text(), "laptop", now, forged},
        {"another key, expired too", other.cert("laptop", "s-1", now), server.key_text(), "laptop", now,
         forged},
        {"another key, other machine", other.cert("laptop", "s-1", now + 9), server.key_text(), "desk", now,
         forged},
        {"63-byte signature", short_signature, server.key_text(), "laptop", now, forged},
        {"65-byte signature", long_signature, server.key_text(), "laptop", now, forged},
        {"signature not base64", not_base64, server.key_text(), "laptop", now, forged},
        {"relayed by another machine", good, server.key_text(), "desk", now, elsewhere},
        {"letter case differs", good, server.key_text(), "Laptop", now, elsewhere},
        {"another machine and expired", good, server.key_text(), "desk", now + 5, elsewhere},
        {"expires now", good, server.key_text(), "laptop", now + 1, expired},
        {"negative expiry", server.cert("laptop", "s", -1), server.key_text(), "laptop", 0, expired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto checked = check_grend_cert(c.cert, c.key, c.machine, c.now);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), c.error);
    }
}

TEST(VerifyCertSignature, NamesEachFault) {
    SigningKey server;
    const std::string message = "grend-cert1\na\nb\n5";
    const std::string signature = server.sign(message);
    EXPECT_TRUE(verify_cert_signature(server.key_text(), message, signature).has_value());
    // The y-coordinate 2 gives no point on the curve.
    std::array<std::uint8_t, 32> off_curve{2};
    std::vector<std::uint8_t> big_scalar = *decode_base64(signature);
    // An Ed25519 signature is a 32-byte point followed by a 32-byte scalar. Filling bytes 32 to 63
    // with 0xFF puts the scalar above the group order, and it must be refused.
    std::fill(big_scalar.begin() + 32, big_scalar.end(), 0xFF);
    // Here each fault keeps its own text, whereas check_grend_cert turns a 63-byte or non-base64
    // signature into the single forged error.
    const struct {
        std::string key, signature, error;
    } cases[] = {
        {"AAAA=", signature, "not base64"},
        {encode_base64(std::vector<std::uint8_t>(33, 1)), signature, "signing key is not 32 bytes"},
        {encode_base64(off_curve), signature, "bad signing key"},
        {server.key_text(), "***", "not base64"},
        {server.key_text(), encode_base64(std::vector<std::uint8_t>(63)), "bad signature"},
        {server.key_text(), encode_base64(big_scalar), "signature does not match"},
        {server.key_text(), server.sign("other"), "signature does not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto verified = verify_cert_signature(c.key, message, c.signature);
        ASSERT_FALSE(verified.has_value());
        EXPECT_EQ(verified.error(), c.error);
    }
}

TEST(GrendCertJson, ReadsOnlyWholeSignedIntegers) {
    auto cert =
        json::read_json<GrendCert>(R"({"x":1,"signature":"s","expires":-3,"session":"b","machine":"a"})");
    ASSERT_TRUE(cert.has_value()) << cert.error();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The unknown key x was skipped and the order of the keys did not matter.
    EXPECT_EQ(*cert, (GrendCert{"a", "b", -3, "s"}));
    EXPECT_EQ(json::write_json(*cert, json::Layout::Compact),
              R"({"machine":"a","session":"b","expires":-3,"signature":"s"})");
    // Refused are a fraction even when it is whole (1.0), 9223372036854775808, which is one more
    // than the largest int64, a missing signature and a repeated key.
    for (const char* bad : {R"({"machine":"a","session":"b","expires":1.0,"signature":"s"})",
                            R"({"machine":"a","session":"b","expires":9223372036854775808,"signature":"s"})",
                            R"({"machine":"a","session":"b","expires":1})",
                            R"({"machine":"a","machine":"a","session":"b","expires":1,"signature":"s"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(json::read_json<GrendCert>(bad).has_value());
    }
}
