// Reading the trusted keys, fetching the published ones, comparing them.
#include "sshtrust/check_published_keys.hpp"

#include <algorithm>

#include "core/base64.hpp"
#include "sshtrust/fetch_published_keys.hpp"
#include "sshtrust/host_key.hpp"
#include "sshtrust/published_keys_url.hpp"

namespace morvik::sshtrust {

// Finds out which of the keys a host publishes are already trusted for it. This step copies the
// fingerprints and the address out of the store, and its lock ends with the function, so the
// blocking fetch runs without it. The comparison then works on those copies alone and touches
// neither store nor network.
Result<PublishedKeysQuery> published_keys_query(SharedKnownHosts& shared, const std::string& host) {
    auto store = shared.lock();
    if (!store) return fail(store.error());
    PublishedKeysQuery query;
    if (auto entry = (*store)->hosts.find(host); entry != (*store)->hosts.end())
        for (const Key& key : entry->second.keys) query.trusted.push_back(key.fingerprint);
    query.address = published_keys_url(**store, host);
    return query;
}

PublishedKeysCheck compare_published_keys(const PublishedKeysQuery& query,
                                          const Result<std::vector<PublishedKeyEntry>>& fetched) {
    if (!query.address) return {};
    // A failed fetch still gives a normal answer, with the address and error filled in and an
    // empty list.
    if (!fetched) return {query.address, {}, fetched.error()};
    PublishedKeysCheck check{query.address, {}, std::nullopt};
    for (const PublishedKeyEntry& entry : *fetched) {
        auto blob = decode_base64(entry.key);
        // One undecodable entry does not spoil the rest: of three entries with a bad second, the
        // first and third are listed, in that order.
        if (!blob) continue;
        OfferedKey key = key_fingerprint(entry.kind, *blob);
        bool trusted =
            std::find(query.trusted.begin(), query.trusted.end(), key.fingerprint) != query.trusted.end();
        check.listed.push_back({entry.kind, fingerprint_text(key.fingerprint), trusted});
    }
    return check;
}

Result<PublishedKeysCheck> check_published_keys(SharedKnownHosts& shared, const std::string& host) {
    auto query = published_keys_query(shared, host);
    if (!query) return fail(query.error());
    // Returning here also guards the dereference of the address below.
    if (!query->address) return PublishedKeysCheck{};
    return compare_published_keys(*query, fetch_published_keys(*query->address, host));
}

}  // namespace morvik::sshtrust
