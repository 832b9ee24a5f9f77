/*
 * Checks how a raw SSH host key becomes an OfferedKey and how its fingerprint is shown.
 * key_fingerprint turns the bytes into base64 text and a SHA-256 hex digest, and fingerprint_text
 * turns that digest into the SHA256: form. host_key_text reads the bytes out of a libgit2
 * certificate and should give the same result as calling key_fingerprint directly.
 */
#include "sshtrust/host_key.hpp"

#include <gtest/gtest.h>

#include "sshtrust/host_key_text.hpp"

namespace morvik::sshtrust {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(KeyFingerprint, HashesAndEncodesTheBlob) {
    // Three bytes fill one base64 group exactly, giving "YWJj" without padding. The four bytes of
    // "abcd" need a second group, which ends in two padding signs.
    OfferedKey key = key_fingerprint("ssh-ed25519", bytes("abc"));
    EXPECT_EQ(key.kind, "ssh-ed25519");
    EXPECT_EQ(key.key, "YWJj");
    EXPECT_EQ(key.fingerprint, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A blob whose length is not a multiple of three is padded; the fingerprint text never is.
    EXPECT_EQ(key_fingerprint("ssh-rsa", bytes("abcd")).key, "YWJjZA==");
    EXPECT_EQ(fingerprint_text(key.fingerprint), "SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0");
}

TEST(FingerprintText, OnlyConvertsExactly64HexDigits) {
    std::string hex = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    // The rejected rows have 63 digits, 65 digits, and 64 characters ending in g. Text that is
    // already converted also comes back unchanged, so converting twice does no harm.
    const struct {
        std::string text, shown;
    } cases[] = {
        {hex, "SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0"},  // either case
        {hex.substr(1), hex.substr(1)},
        {hex + "0", hex + "0"},
        {std::string(62, '0') + "0g", std::string(62, '0') + "0g"},
        {"SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0",
         "SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fingerprint_text(c.text), c.shown);
    }
    // The 64 digits are 32 bytes, which take 43 base64 characters without padding; the prefix
    // "SHA256:" adds 7.
    EXPECT_EQ(fingerprint_text(hex).size(), 50u);
}

// The certificate borrows the buffer of raw and copies nothing, so its key bytes can be read only
// while that string lives.
git_cert_hostkey host_key_cert(unsigned type, git_cert_ssh_raw_type_t raw_type, const std::string& raw) {
    git_cert_hostkey cert{};
    cert.parent.cert_type = GIT_CERT_HOSTKEY_LIBSSH2;
    // The type is a set of flags joined with |, which yields an integer, hence the cast back to
    // the enum.
    cert.type = static_cast<git_cert_ssh_t>(type);
    cert.raw_type = raw_type;
    cert.hostkey = raw.data();
    cert.hostkey_len = raw.size();
    return cert;
}

TEST(HostKeyText, NamesTheKindFromLibgit2sType) {
    const std::string raw = "raw key bytes";
    // A raw type outside the enum, such as 99, is named like the unknown one and still yields a
    // key, not an error.
    const struct {
        git_cert_ssh_raw_type_t type;
        std::string kind;
    } cases[] = {
        {GIT_CERT_SSH_RAW_TYPE_UNKNOWN, "unknown"},
        {static_cast<git_cert_ssh_raw_type_t>(99), "unknown"},
        {GIT_CERT_SSH_RAW_TYPE_RSA, "ssh-rsa"},
        {GIT_CERT_SSH_RAW_TYPE_DSS, "ssh-dss"},
        {GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_256, "ecdsa-sha2-nistp256"},
        {GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_384, "ecdsa-sha2-nistp384"},
        {GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_521, "ecdsa-sha2-nistp521"},
        {GIT_CERT_SSH_RAW_TYPE_KEY_ED25519, "ssh-ed25519"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        git_cert_hostkey cert = host_key_cert(GIT_CERT_SSH_SHA256 | GIT_CERT_SSH_RAW, c.type, raw);
        auto answer = host_key_text(&cert.parent);
        ASSERT_TRUE(answer.has_value());
        // The answer has two layers: the outer one says whether this is a host key at all, the
        // inner one holds either the key or an error text.
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ(**answer, key_fingerprint(c.kind, bytes(raw)));
    }
}

TEST(HostKeyText, WithoutTheRawKeyThereIsNoFingerprint) {
    // Only the SHA-256 flag is set. A hash alone is not enough, because the key text is made from
    // the raw bytes.
    git_cert_hostkey cert = host_key_cert(GIT_CERT_SSH_SHA256, GIT_CERT_SSH_RAW_TYPE_KEY_ED25519, "raw");
    auto answer = host_key_text(&cert.parent);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), "host key has no usable fingerprint");
}

TEST(HostKeyText, LeavesOtherCertificatesToLibgit2) {
    git_cert x509{GIT_CERT_X509};
    EXPECT_FALSE(host_key_text(&x509).has_value());
}

}  // namespace
}  // namespace morvik::sshtrust
