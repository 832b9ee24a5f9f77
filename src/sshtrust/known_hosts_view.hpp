// The store as the front end and the trust question see it: fingerprints in the "SHA256:" text
// form, never a key text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sshtrust/known_hosts.hpp"
#include "sshtrust/known_hosts_json.hpp"

namespace morvik::sshtrust {

struct KeyView {
    std::optional<std::string> kind;
    std::string fingerprint;  // fingerprint_text of the stored fingerprint
    std::int64_t trusted_at = 0;
    How how;
    std::optional<std::int64_t> last_seen;
    friend bool operator==(const KeyView&, const KeyView&) = default;
};

struct ReplacedView {
    std::optional<std::string> kind;
    std::string fingerprint;
    std::int64_t replaced_at = 0;
    std::string by;
    friend bool operator==(const ReplacedView&, const ReplacedView&) = default;
};

struct HostKeysView {
    std::string host;
    std::vector<KeyView> keys;
    std::vector<ReplacedView> replaced;
    std::optional<std::string> published;
    std::vector<std::string> used_by;  // the library's repositories that reach the host over SSH
    friend bool operator==(const HostKeysView&, const HostKeysView&) = default;
};

// The answer of the known_hosts command and of the three commands that change the store.
struct KnownHostsView {
    bool confirm_over_https = true;
    std::vector<HostKeysView> hosts;
};

KeyView key_view(const Key& key);

// One row per host in the store's order; a host without an entry in used_by gets an empty list.
std::vector<HostKeysView> known_host_rows(const KnownHosts& store,
                                          const std::map<std::string, std::vector<std::string>>& used_by);

constexpr auto json_shape(json::Tag<KeyView>) {
    using json::field;
    return json::record<KeyView>("KeyView", field("kind", &KeyView::kind),
                                 field("fingerprint", &KeyView::fingerprint),
                                 field("trusted_at", &KeyView::trusted_at), field("how", &KeyView::how),
                                 field("last_seen", &KeyView::last_seen));
}

constexpr auto json_shape(json::Tag<ReplacedView>) {
    using json::field;
    return json::record<ReplacedView>(
        "ReplacedView", field("kind", &ReplacedView::kind), field("fingerprint", &ReplacedView::fingerprint),
        field("replaced_at", &ReplacedView::replaced_at), field("by", &ReplacedView::by));
}

constexpr auto json_shape(json::Tag<HostKeysView>) {
    using json::field;
    return json::record<HostKeysView>(
        "HostKeysView", field("host", &HostKeysView::host), field("keys", &HostKeysView::keys),
        field("replaced", &HostKeysView::replaced), field("published", &HostKeysView::published),
        field("used_by", &HostKeysView::used_by));
}

constexpr auto json_shape(json::Tag<KnownHostsView>) {
    using json::field;
    return json::record<KnownHostsView>("KnownHostsView",
                                        field("confirm_over_https", &KnownHostsView::confirm_over_https),
                                        field("hosts", &KnownHostsView::hosts));
}

}  // namespace morvik::sshtrust
