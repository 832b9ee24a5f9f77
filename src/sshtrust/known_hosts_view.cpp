// The store's rows as the front end shows them.
#include "sshtrust/known_hosts_view.hpp"

#include "sshtrust/host_key.hpp"

namespace morvik::sshtrust {

// Turns stored hosts into display rows, converting each fingerprint to text on the way.
// known_host_rows walks the store's map and sends each key through key_view, which drops the key
// text.
KeyView key_view(const Key& key) {
    return KeyView{key.kind, fingerprint_text(key.fingerprint), key.trusted_at, key.how, key.last_seen};
}

std::vector<HostKeysView> known_host_rows(const KnownHosts& store,
                                          const std::map<std::string, std::vector<std::string>>& used_by) {
    std::vector<HostKeysView> rows;
    rows.reserve(store.hosts.size());
    for (const auto& [name, host] : store.hosts) {
        HostKeysView row;
        row.host = name;
        row.published = host.published;
        for (const Key& key : host.keys) row.keys.push_back(key_view(key));
        for (const Replaced& r : host.replaced)
            row.replaced.push_back(
                {r.kind, fingerprint_text(r.fingerprint), r.replaced_at, fingerprint_text(r.by)});
        // The lookup is exact, so used_by must spell names as the store does: "host" and
        // "[host]:2222" are separate rows with separate lists.
        if (auto names = used_by.find(name); names != used_by.end()) row.used_by = names->second;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace morvik::sshtrust
