// Telling an encrypted SSH key file from one that needs no passphrase, in the formats ssh-keygen
// writes.
#include "network/ssh_key_file.hpp"

#include <gtest/gtest.h>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

std::filesystem::path make_key(const TempDir& dir, const std::string& name,
                               const std::vector<std::string>& options, const std::string& passphrase) {
    auto path = dir / name;
    std::vector<std::string> argv = {"ssh-keygen", "-q", "-N", passphrase, "-C", "t", "-f", path.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    auto made = run_program(argv);
    if (made.exit_code != 0) throw std::runtime_error(made.err);
    return path;
}

TEST(EncryptedKeyFile, IsToldInEveryFormat) {
    TempDir dir;
    const struct {
        std::string name;
        std::vector<std::string> options;
        std::string passphrase;
        bool encrypted;
    } cases[] = {
        {"openssh_plain", {"-t", "ed25519"}, "", false},
        {"openssh_locked", {"-t", "ed25519"}, "secret", true},
        {"pem_plain", {"-t", "rsa", "-b", "2048", "-m", "PEM"}, "", false},
        {"pem_locked", {"-t", "rsa", "-b", "2048", "-m", "PEM"}, "secret", true},
        {"pkcs8_locked", {"-t", "ecdsa", "-m", "PKCS8"}, "secret", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(network::is_encrypted_key_file(make_key(dir, c.name, c.options, c.passphrase)),
                  c.encrypted);
    }
    EXPECT_FALSE(network::is_encrypted_key_file(dir / "missing"));
    EXPECT_FALSE(network::is_encrypted_key_text(
        "-----BEGIN OPENSSH PRIVATE KEY-----\n!!!\n-----END OPENSSH PRIVATE KEY-----\n"));
}

}  // namespace
}  // namespace morvik::test
