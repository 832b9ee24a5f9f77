// The known-hosts store: the program's own list of trusted SSH host keys, and the events that
// change it. Every change goes through record_host_key_event, so that a job can replay the
// changes it made to its working copy onto the shared store at its end.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace morvik::sshtrust {

// How a key came to be trusted: the user said yes, the host's published list held it, or it
// was trusted before the store recorded how.
struct HowYou {
    friend bool operator==(const HowYou&, const HowYou&) = default;
};
struct HowHttps {
    std::string source;  // the address the published list was read from
    friend bool operator==(const HowHttps&, const HowHttps&) = default;
};
struct HowEarlier {
    friend bool operator==(const HowEarlier&, const HowEarlier&) = default;
};
using How = std::variant<HowYou, HowHttps, HowEarlier>;

struct Key {
    std::optional<std::string> kind;  // "ssh-ed25519", …; none only for a key of the older file shape
    std::optional<std::string> key;   // the key blob in standard Base64; none under the same condition
    std::string fingerprint;          // 64 lower-case hex digits (older shape: as it was stored)
    std::int64_t trusted_at = 0;      // Unix seconds
    How how;
    std::optional<std::int64_t> last_seen;  // Unix seconds of the last connection that showed it
    friend bool operator==(const Key&, const Key&) = default;
};

// A key displaced by a newer key of the same kind.
struct Replaced {
    std::optional<std::string> kind;
    std::string fingerprint;
    std::int64_t replaced_at = 0;
    std::string by;  // the fingerprint of the key that displaced it
    friend bool operator==(const Replaced&, const Replaced&) = default;
};

struct Host {
    std::vector<Key> keys;                 // oldest trusted first
    std::vector<Replaced> replaced;        // oldest first
    std::optional<std::string> published;  // the https:// address of the host's published keys
    friend bool operator==(const Host&, const Host&) = default;
};

// The events, one change of the store each; they live in memory only.
struct Trusted {
    std::int64_t time = 0;
    How how;
    std::string host, kind, key, fingerprint;
    friend bool operator==(const Trusted&, const Trusted&) = default;
};
struct Replacing {
    std::int64_t time = 0;
    How how;
    std::string host, kind, key, fingerprint;
    friend bool operator==(const Replacing&, const Replacing&) = default;
};
struct Seen {
    std::int64_t time = 0;
    std::string host, kind, key, fingerprint;
    friend bool operator==(const Seen&, const Seen&) = default;
};
struct ForgetKey {
    std::string host, fingerprint;
    friend bool operator==(const ForgetKey&, const ForgetKey&) = default;
};
struct ForgetHost {
    std::string host;
    friend bool operator==(const ForgetHost&, const ForgetHost&) = default;
};
struct SetPublished {
    std::optional<std::string> published;
    std::string host;
    friend bool operator==(const SetPublished&, const SetPublished&) = default;
};
struct SetConfirmOverHttps {
    bool on = true;
    friend bool operator==(const SetConfirmOverHttps&, const SetConfirmOverHttps&) = default;
};
using HostKeyEvent =
    std::variant<Trusted, Replacing, Seen, ForgetKey, ForgetHost, SetPublished, SetConfirmOverHttps>;

struct KnownHosts {
    // The events applied to this copy since it was made; empty in the shared store.
    std::vector<HostKeyEvent> pending;
    // By host name as the SSH transport names it, in byte order, compared without case folding.
    std::map<std::string, Host> hosts;
    // Whether a key not trusted yet is first compared with the host's published keys.
    bool confirm_over_https = true;
    friend bool operator==(const KnownHosts&, const KnownHosts&) = default;
};

// Applies one event; never fails and never saves.
void record_host_key_event(KnownHosts& store, const HostKeyEvent& event);

// Applies each event in order and appends a copy of it to the store's pending list.
void record_host_key_events(KnownHosts& store, const std::vector<HostKeyEvent>& events);

}  // namespace morvik::sshtrust
