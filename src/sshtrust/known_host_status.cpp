// Looking an offered key up in the store.
#include "sshtrust/known_host_status.hpp"

#include <algorithm>

namespace morvik::sshtrust {

HostKeyStatus known_host_status(const KnownHosts& store, const std::string& host, const OfferedKey& offered) {
    auto entry = store.hosts.find(host);
    if (entry == store.hosts.end()) return NewHost{};
    const auto& keys = entry->second.keys;
    const auto& replaced = entry->second.replaced;
    // The fingerprint alone decides, whatever the kind, so a stored key without a kind is still
    // recognised.
    if (std::any_of(keys.begin(), keys.end(),
                    [&](const Key& k) { return k.fingerprint == offered.fingerprint; }))
        return Known{};
    // Keys without a kind never match here; among several of the offered kind, the first stored is
    // found.
    auto same_kind = std::find_if(keys.begin(), keys.end(),
                                  [&](const Key& k) { return k.kind && *k.kind == offered.kind; });
    bool was_replaced = std::any_of(replaced.begin(), replaced.end(),
                                    [&](const Replaced& r) { return r.fingerprint == offered.fingerprint; });
    // Tested before the kinds, so a displaced key that returns counts as changed even when no
    // trusted key shares its kind. The host's first key then serves as the old one, which is why
    // an empty list must be ruled out first.
    if (was_replaced) {
        if (keys.empty()) return NewHost{};
        return Changed{same_kind != keys.end() ? *same_kind : keys.front(), true};
    }
    if (same_kind != keys.end()) return Changed{*same_kind, false};
    if (!keys.empty()) return NewType{keys};
    return NewHost{};
}

}  // namespace morvik::sshtrust
