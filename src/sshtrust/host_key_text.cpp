// Reading an SSH certificate libgit2 hands over into an offered key.
#include "sshtrust/host_key_text.hpp"

#include <span>
#include <string_view>

namespace morvik::sshtrust {
namespace {

// These names are compared as text with the kinds in the store and in published lists, so their
// spelling matters. An "unknown" key can still be recognised, because known_host_status looks for
// the fingerprint first.
std::string_view kind_name(git_cert_ssh_raw_type_t type) {
    switch (type) {
        case GIT_CERT_SSH_RAW_TYPE_RSA:
            return "ssh-rsa";
        case GIT_CERT_SSH_RAW_TYPE_DSS:
            return "ssh-dss";
        case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_256:
            return "ecdsa-sha2-nistp256";
        case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_384:
            return "ecdsa-sha2-nistp384";
        case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_521:
            return "ecdsa-sha2-nistp521";
        case GIT_CERT_SSH_RAW_TYPE_KEY_ED25519:
            return "ssh-ed25519";
        default:
            return "unknown";
    }
}

}  // namespace

std::optional<Result<OfferedKey>> host_key_text(const git_cert* cert) {
    // The type must be tested before the cast below, which is valid only for libgit2's SSH host
    // key structure.
    if (!cert || cert->cert_type != GIT_CERT_HOSTKEY_LIBSSH2) return std::nullopt;
    const auto* host_key = reinterpret_cast<const git_cert_hostkey*>(cert);
    // type is a set of flags for the members that are filled in; a certificate with hashes alone
    // lacks the blob needed here.
    if (!(host_key->type & GIT_CERT_SSH_RAW) || !host_key->hostkey)
        return Result<OfferedKey>{fail("host key has no usable fingerprint")};
    // The span only borrows libgit2's bytes; key_fingerprint turns them into strings of its own,
    // so the result can outlive the certificate.
    std::span blob{reinterpret_cast<const std::uint8_t*>(host_key->hostkey), host_key->hostkey_len};
    return Result<OfferedKey>{key_fingerprint(kind_name(host_key->raw_type), blob)};
}

}  // namespace morvik::sshtrust
