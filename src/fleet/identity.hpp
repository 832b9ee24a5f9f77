// This machine's identity in its fleet, kept in fleet.json: where the fleet server is, which
// server it must be, the machine's name and its own box secret.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "wire/box_keys.hpp"

namespace morvik::fleet {

struct Identity {
    std::string join_string;
    std::string url;          // the WebSocket URL the join string gave
    std::string fingerprint;  // "sha256:" and 64 lower-case hex digits
    std::string server_box;   // the server's box key text, from the challenge at join time
    std::string server_sign;  // the server's signing key text; grend certificates are checked with it
    std::string machine;      // this machine's name in the fleet
    std::string box_secret;   // key text of this machine's box secret: never leaves the machine
    friend bool operator==(const Identity&, const Identity&) = default;
};

constexpr auto json_shape(json::Tag<Identity>) {
    using json::field;
    return json::record<Identity>(
        "Identity", field("join_string", &Identity::join_string), field("url", &Identity::url),
        field("fingerprint", &Identity::fingerprint), field("server_box", &Identity::server_box),
        field("server_sign", &Identity::server_sign), field("machine", &Identity::machine),
        field("box_secret", &Identity::box_secret));
}

Identity new_identity(std::string join_string, std::string url, std::string fingerprint,
                      std::string server_box, std::string server_sign, std::string machine,
                      const wire::BoxSecret& secret);

// The secret the identity holds (errors of decode_box_secret).
Result<wire::BoxSecret> identity_box_secret(const Identity& identity);

// None when the file cannot be read (silently) or is not a record (with the warning "{path} is
// unreadable ({cause}): this machine is in no fleet"). The file is never changed.
std::optional<Identity> load_identity(const std::filesystem::path& path);

// Pretty JSON through "fleet.json.tmp" beside the target, both readable by the user alone (the
// record holds the private key), then renamed over the target. Errors: "{path}: {cause}" with the
// temporary path (create, write, flush) or the target's (rename).
Status save_identity(const Identity& identity, const std::filesystem::path& path);

}  // namespace morvik::fleet
