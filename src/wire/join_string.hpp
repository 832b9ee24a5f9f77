// Join strings: "zhq://" (TLS) or "zhq+ws://" (plain), the server address, "#sha256:" and 64 hex
// digits naming the server's two public keys.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace morvik::wire {

struct JoinTarget {
    std::string url;          // "wss://{address}" or "ws://{address}"
    std::string fingerprint;  // "sha256:" and 64 lower-case hex digits
    friend bool operator==(const JoinTarget&, const JoinTarget&) = default;
};

// The WebSocket URL and fingerprint the text names, after surrounding white space is removed.
// Errors, first fault first: "not a join string: it starts with zhq://", "the join string has no
// fingerprint (#sha256:…)", "the fingerprint should start with sha256:", "the fingerprint should
// be 64 hex digits", "the join string has no address".
Result<JoinTarget> parse_join_string(std::string_view text);

}  // namespace morvik::wire
