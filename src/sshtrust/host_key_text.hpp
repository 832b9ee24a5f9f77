// The certificate libgit2 hands a certificate callback, as the offered key the trust check reads.
#pragma once

#include <git2.h>

#include <optional>

#include "core/result.hpp"
#include "sshtrust/host_key.hpp"

namespace morvik::sshtrust {

// None: the certificate is not an SSH host key (leave it to libgit2). Error: "host key has no
// usable fingerprint" when libgit2 gives the host key without its raw key. Otherwise the key,
// its kind named from libgit2's raw key type ("unknown" for a type it does not name).
std::optional<Result<OfferedKey>> host_key_text(const git_cert* cert);

}  // namespace morvik::sshtrust
