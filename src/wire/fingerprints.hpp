// Texts hashed from keys: the server fingerprint a join string names and the repository id that
// marks a published status.
#pragma once

#include <string>
#include <string_view>

#include "wire/box_keys.hpp"

namespace morvik::wire {

// "sha256:" and 64 lower-case hex digits of SHA-256 over the box key text, "\n", the signing key
// text, exactly as received.
std::string server_fingerprint(std::string_view server_box, std::string_view server_sign);

// 32 lower-case hex digits: the first 16 bytes of SHA-256 over the secret's key text, "\n" and
// the text that names the repository (its origin URL as given).
std::string make_repo_id(const BoxSecret& own, std::string_view repository);

}  // namespace morvik::wire
