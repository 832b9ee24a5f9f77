// The settings screen's check of a host's published keys against the trusted ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "sshtrust/known_hosts_store.hpp"
#include "sshtrust/published_key_list.hpp"

namespace morvik::sshtrust {

struct PublishedKey {
    std::string kind;         // the key type as listed
    std::string fingerprint;  // fingerprint text
    bool trusted = false;     // the host has a trusted key with this fingerprint
    friend bool operator==(const PublishedKey&, const PublishedKey&) = default;
};

struct PublishedKeysCheck {
    std::optional<std::string> source;  // the address used; none when the host has none
    std::vector<PublishedKey> listed;   // in the list's order
    std::optional<std::string> error;   // why the list could not be fetched or read
    friend bool operator==(const PublishedKeysCheck&, const PublishedKeysCheck&) = default;
};

// What the check needs from the store, read under its lock: the stored fingerprints of the
// host's trusted keys and the address of its list.
struct PublishedKeysQuery {
    std::vector<std::string> trusted;
    std::optional<std::string> address;
};

// Error: "known hosts lock poisoned".
Result<PublishedKeysQuery> published_keys_query(SharedKnownHosts& shared, const std::string& host);

// The answer from what was fetched: an entry whose key is not canonical Base64 is left out.
PublishedKeysCheck compare_published_keys(const PublishedKeysQuery& query,
                                          const Result<std::vector<PublishedKeyEntry>>& fetched);

// The whole check, blocking: no address makes no request and answers {null, [], null}; a
// failed fetch is answered in error. Error: "known hosts lock poisoned".
Result<PublishedKeysCheck> check_published_keys(SharedKnownHosts& shared, const std::string& host);

constexpr auto json_shape(json::Tag<PublishedKey>) {
    using json::field;
    return json::record<PublishedKey>("PublishedKey", field("kind", &PublishedKey::kind),
                                      field("fingerprint", &PublishedKey::fingerprint),
                                      field("trusted", &PublishedKey::trusted));
}

constexpr auto json_shape(json::Tag<PublishedKeysCheck>) {
    using json::field;
    return json::record<PublishedKeysCheck>(
        "PublishedKeysCheck", field("source", &PublishedKeysCheck::source),
        field("listed", &PublishedKeysCheck::listed), field("error", &PublishedKeysCheck::error));
}

}  // namespace morvik::sshtrust
