// Fingerprints and repository ids: SHA-256 over texts, written as lower-case hex.
#include "wire/fingerprints.hpp"

#include "core/hex.hpp"

namespace morvik::wire {

std::string server_fingerprint(std::string_view server_box, std::string_view server_sign) {
    std::string joined = std::string(server_box) + "\n" + std::string(server_sign);
    return "sha256:" + to_hex(sha256_digest(joined));
}

std::string make_repo_id(const BoxSecret& own, std::string_view repository) {
    // Hashed with the secret so that other parties cannot tell which URL an id stands for.
    std::string joined = encode_key(own) + "\n" + std::string(repository);
    Key32 digest = sha256_digest(joined);
    return to_hex(std::span(digest).first(16));
}

}  // namespace morvik::wire
