// Applying host-key events to the known-hosts store.
#include "sshtrust/known_hosts.hpp"

#include <algorithm>

namespace morvik::sshtrust {
namespace {

void remove_keys_with(Host& entry, const std::string& fingerprint) {
    std::erase_if(entry.keys, [&](const Key& k) { return k.fingerprint == fingerprint; });
}

// Serves Trusted and Replacing, which have the same members. The event's time fills both
// trusted_at and last_seen, as the key was shown by the connection that got it trusted.
template <class Event>
void append_key(Host& entry, const Event& e) {
    entry.keys.push_back(Key{e.kind, e.key, e.fingerprint, e.time, e.how, e.time});
}

void apply(KnownHosts& store, const Trusted& e) {
    Host& entry = store.hosts[e.host];
    // Removing first means that trusting a key again leaves one entry, now at the end, where the
    // newest trusted key belongs.
    remove_keys_with(entry, e.fingerprint);
    append_key(entry, e);
}

void apply(KnownHosts& store, const Replacing& e) {
    Host& entry = store.hosts[e.host];
    // Keys without a kind are never displaced: nothing says they are of the new key's kind.
    auto same_kind = [&](const Key& k) { return k.kind && *k.kind == e.kind; };
    // Splits the keys in their existing order: those of the new key's kind go to the replaced
    // list, the rest stay.
    std::vector<Key> others;
    for (const Key& k : entry.keys) {
        if (same_kind(k))
            entry.replaced.push_back(Replaced{k.kind, k.fingerprint, e.time, e.fingerprint});
        else
            others.push_back(k);
    }
    entry.keys = std::move(others);
    // The new key must not remain listed as replaced. With A trusted and B replaced, replacing A
    // by B leaves B trusted and only A in the replaced list.
    std::erase_if(entry.replaced, [&](const Replaced& r) { return r.fingerprint == e.fingerprint; });
    // Still needed after the split, because an entry without a kind but with this fingerprint was
    // kept among the others.
    remove_keys_with(entry, e.fingerprint);
    append_key(entry, e);
}

void apply(KnownHosts& store, const Seen& e) {
    auto entry = store.hosts.find(e.host);
    // Seen never creates a host or key, so replaying it onto a store where the key has been
    // forgotten does not bring the trust back.
    if (entry == store.hosts.end()) return;
    auto& keys = entry->second.keys;
    auto key =
        std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.fingerprint == e.fingerprint; });
    if (key == keys.end()) return;
    key->last_seen = e.time;
    // A key of the older file shape learns its kind and text from the connection that shows it.
    if (!key->kind) {
        key->kind = e.kind;
        key->key = e.key;
    }
}

void apply(KnownHosts& store, const ForgetKey& e) {
    auto entry = store.hosts.find(e.host);
    if (entry == store.hosts.end()) return;
    remove_keys_with(entry->second, e.fingerprint);
    // A host with a published address outlives its last key, so that setting is kept; otherwise
    // the entry goes, its replaced list included.
    if (entry->second.keys.empty() && !entry->second.published) store.hosts.erase(entry);
}

void apply(KnownHosts& store, const ForgetHost& e) {
    store.hosts.erase(e.host);
}

void apply(KnownHosts& store, const SetPublished& e) {
    // May create a host that has no keys yet, which known_host_status still reports as new; none
    // clears the address.
    store.hosts[e.host].published = e.published;
}

void apply(KnownHosts& store, const SetConfirmOverHttps& e) {
    store.confirm_over_https = e.on;
}

}  // namespace

void record_host_key_event(KnownHosts& store, const HostKeyEvent& event) {
    // The event's type selects the apply overload, so a new event type will not compile until it
    // has one.
    std::visit([&](const auto& e) { apply(store, e); }, event);
}

// events must not be the store's own pending list, because appending to it would invalidate the
// loop.
void record_host_key_events(KnownHosts& store, const std::vector<HostKeyEvent>& events) {
    for (const HostKeyEvent& event : events) {
        record_host_key_event(store, event);
        store.pending.push_back(event);
    }
}

}  // namespace morvik::sshtrust
